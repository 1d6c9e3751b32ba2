// load and save: a measurement setup kept in the window's settings file format and put back
// on the board.
#include "cli/board_report.h"
#include "cli/commands.h"
#include "cli/file_access.h"
#include "cli/settings_files.h"
#include "persist/config_file.h"
#include "session/settings_image.h"

namespace velmor8::cli {
namespace {

Json RecordJson(const persist::ConfigRecord& record) {
    Json trims = Json::array();
    for (int trim : record.TrimPosition)
        trims.push_back(trim);
    Json registers = Json::array();
    for (std::uint8_t value : record.Registers)
        registers.push_back(int{value});
    Json json = Json::object();
    json["trim_positions"] = std::move(trims);
    json["registers_8_to_16"] = std::move(registers);
    json["lock_all_trims"] = record.LockAllState;
    return json;
}

}  // namespace

Outcome RunLoad(CommandContext& context) {
    if (context.arguments.size() != 1 || context.arguments[0].empty())
        return WrongCommandLine(context.console,
                                "load takes one settings file, or - for standard input");
    const std::string& path = context.arguments[0];
    const SettingsToLoad file = ReadSettingsToLoad(path);
    if (!file.record) {
        context.console.Tell(file.whyNot);
        return Outcome{ExitStatus::Failed};
    }
    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    // As the window applies the file at its start.
    const persist::ConfigRecord& record = *file.record;
    session::ApplySettingsImage(board.State(), record);

    Outcome outcome;
    if (!board.SendRegisterBlock())
        outcome.status = ExitStatus::Failed;
    context.console.Say("loaded " + ShownPath(path, false));
    outcome.fields["file"] = path;
    outcome.fields["record"] = RecordJson(record);
    return WithBoardReport(context.console, board, std::move(outcome));
}

Outcome RunSave(CommandContext& context) {
    if (context.arguments.size() != 1 || context.arguments[0].empty())
        return WrongCommandLine(context.console,
                                "save takes one settings file, or - for standard output");
    const std::string& path = context.arguments[0];
    const bool toOutput = IsStandardOutput(path);
    if (toOutput && context.console.JsonMode())
        return WrongCommandLine(context.console,
                                "with --json standard output holds the JSON document, not the "
                                "settings file; name a file to save to");
    // What the board does not hold (the window's notes and advanced mode, and register 16 on
    // a chip without it) stays as a settings file already there has it.
    const SaveTarget target = LookAtSaveTarget(path);
    if (!target.whyNot.empty()) {
        context.console.Tell(target.whyNot);
        return Outcome{ExitStatus::Failed};
    }
    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    const core::ControlState& state = context.board.Get().State();
    const session::BoardRecord saved =
        session::RecordOfBoard(state, target.existing.value_or(persist::ConfigRecord{}));
    for (const session::NearestTrim& nearest : saved.nearest)
        context.console.Tell(session::NearestTrimText(nearest));
    const persist::ConfigRecord& record = saved.record;

    if (const std::string whyNot = WriteSavedRecord(path, target, record); !whyNot.empty()) {
        context.console.Tell(whyNot);
        return Outcome{ExitStatus::Failed};
    }
    // Standard output holds the file itself.
    if (!toOutput)
        context.console.Say("saved the board's state in " + path);
    Outcome outcome;
    outcome.fields["file"] = path;
    outcome.fields["record"] = RecordJson(record);
    outcome.fields["board"] = BoardReportJson(state);
    return outcome;
}

}  // namespace velmor8::cli
