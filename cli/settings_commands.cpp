// load and save: a measurement setup kept in the window's settings file format and put back
// on the board.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cli/board_report.h"
#include "cli/commands.h"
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
    if (context.arguments.size() != 1)
        return WrongCommandLine(context.console, "load takes one settings file");
    const std::string& path = context.arguments[0];
    const persist::SettingsFile file = persist::ReadSettingsFile(path);
    if (file.verdict != persist::SettingsFile::Verdict::Read) {
        context.console.Tell("cannot load " + path + ": " +
                             (file.verdict == persist::SettingsFile::Verdict::NotSettings
                                  ? "it is not a Velmor8 settings file (" + file.reason + ")"
                                  : file.reason));
        return Outcome{ExitStatus::Failed};
    }
    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    // As the window applies the file at its start.
    session::ApplySettingsImage(board.State(), file.record);

    Outcome outcome;
    if (!board.SendRegisterBlock())
        outcome.status = ExitStatus::Failed;
    context.console.Say("loaded " + path);
    outcome.fields["file"] = path;
    outcome.fields["record"] = RecordJson(file.record);
    return WithBoardReport(context.console, board, std::move(outcome));
}

Outcome RunSave(CommandContext& context) {
    if (context.arguments.size() != 1)
        return WrongCommandLine(context.console, "save takes one settings file");
    const std::string& path = context.arguments[0];
    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    const core::ControlState& state = context.board.Get().State();

    // What the board does not hold stays as a settings file already there has it.
    const persist::SettingsFile existing = persist::ReadSettingsFile(path);
    const bool keep = existing.verdict == persist::SettingsFile::Verdict::Read;
    std::error_code noStatus;
    if (!keep && std::filesystem::exists(path, noStatus)) {
        context.console.Tell(path +
                             " is there and is not a Velmor8 settings file; it stays as it is");
        return Outcome{ExitStatus::Failed};
    }
    const session::BoardRecord saved =
        session::RecordOfBoard(state, keep ? existing.record : persist::ConfigRecord{});
    for (const session::NearestTrim& nearest : saved.nearest)
        context.console.Tell(session::NearestTrimText(nearest));
    const persist::ConfigRecord& record = saved.record;

    if (!persist::WriteSettingsFile(path, record)) {
        context.console.Tell("cannot write " + path);
        return Outcome{ExitStatus::Failed};
    }
    context.console.Say("saved the board's state in " + path);
    Outcome outcome;
    outcome.fields["file"] = path;
    outcome.fields["record"] = RecordJson(record);
    outcome.fields["board"] = BoardReportJson(state);
    return outcome;
}

}  // namespace velmor8::cli
