// load and save: a measurement setup kept in the window's settings file format and put back
// on the board.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cli/board_report.h"
#include "cli/commands.h"
#include "core/control_values.h"
#include "core/lock_trims_animation.h"
#include "core/status_texts.h"
#include "persist/config_file.h"

namespace velmor8::cli {
namespace {

constexpr std::size_t kStoredFirst = core::kAutomuteLevel;  // registers 8 to 16 are stored

// The slider position a channel's volume register comes from; where no position gives the
// register exactly, the position whose register is nearest, with the user told.
int StoredTrim(Console& console, int channel, int volume, int offset) {
    if (const std::optional<int> position = core::TrimPositionFor(volume, offset))
        return *position;
    int best = core::kTrimBottom;
    for (int position = core::kTrimBottom; position >= 0; --position) {
        const int distance = std::abs((core::VolumeRegister(position, offset) & 0xFF) - volume);
        if (distance < std::abs((core::VolumeRegister(best, offset) & 0xFF) - volume))
            best = position;
    }
    console.Tell("channel " + std::to_string(channel + 1) + " is at " + core::VolumeLabel(volume) +
                 ", which no slider position gives; the file keeps the nearest, " +
                 core::VolumeLabel(core::VolumeRegister(best, offset) & 0xFF));
    return best;
}

Json RecordJson(const persist::ConfigRecord& record) {
    Json trims = Json::Array();
    for (int trim : record.TrimPosition)
        trims.Push(trim);
    Json registers = Json::Array();
    for (std::uint8_t value : record.Registers)
        registers.Push(int{value});
    Json json = Json::Object();
    json.Set("trim_positions", std::move(trims));
    json.Set("registers_8_to_16", std::move(registers));
    json.Set("lock_all_trims", record.LockAllState);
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
    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console))
        return *failed;

    // As the window applies the file at its start: the registers replace the image's, locked
    // trims come to their average, and the volume registers follow from the trims, muted or
    // not; the file's MuteAll is the user's mute.
    core::ControlState& state = session.State();
    const persist::ConfigRecord& record = file.record;
    for (std::size_t i = 0; i < record.Registers.size(); ++i)
        state.RegisterImage[kStoredFirst + i] = record.Registers[i];
    state.TrimPosition = record.TrimPosition;
    if (record.LockAllState) {
        if (const auto averaged = core::PlanLockTrimsAnimation(state.TrimPosition, std::nullopt))
            state.TrimPosition.fill(averaged->target);
    }
    core::ComputeVolumeRegisters(state);

    Outcome outcome;
    if (!SendImage(session, context.messages))
        outcome.status = ExitStatus::Failed;
    context.console.Say("loaded " + path);
    outcome.fields.Set("file", path);
    outcome.fields.Set("record", RecordJson(record));
    return WithBoardReport(context.console, session, std::move(outcome));
}

Outcome RunSave(CommandContext& context) {
    if (context.arguments.size() != 1)
        return WrongCommandLine(context.console, "save takes one settings file");
    const std::string& path = context.arguments[0];
    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console))
        return *failed;
    const core::ControlState& state = session.State();

    // What the board does not hold (the window's notes and advanced mode, and register 16 on
    // a chip without it) stays as a settings file already there has it.
    const persist::SettingsFile existing = persist::ReadSettingsFile(path);
    const bool keep = existing.verdict == persist::SettingsFile::Verdict::Read;
    std::error_code noStatus;
    if (!keep && std::filesystem::exists(path, noStatus)) {
        context.console.Tell(path +
                             " is there and is not a Velmor8 settings file; it stays as it is");
        return Outcome{ExitStatus::Failed};
    }
    persist::ConfigRecord record = keep ? existing.record : persist::ConfigRecord{};
    for (int k = 0; k < core::kChannelCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        record.TrimPosition[at] =
            StoredTrim(context.console, k, state.RegisterImage[at] & 0xFF, state.ChannelOffset[at]);
    }
    for (std::size_t i = 0; i < record.Registers.size(); ++i) {
        const std::size_t reg = kStoredFirst + i;
        if (static_cast<int>(reg) < core::RegistersSent(state.ChipType))
            record.Registers[i] = static_cast<std::uint8_t>(state.RegisterImage[reg] & 0xFF);
    }
    // Trims saved locked must be equal, or the window would move them when it reads the file.
    const bool equal = std::all_of(record.TrimPosition.begin(), record.TrimPosition.end(),
                                   [&](int trim) { return trim == record.TrimPosition[0]; });
    record.LockAllState = equal;
    record.GroupLock.fill(equal);

    std::string whyNot;
    if (!persist::WriteSettingsFile(path, record, &whyNot)) {
        context.console.Tell("cannot write " + path + ": " + whyNot);
        return Outcome{ExitStatus::Failed};
    }
    context.console.Say("saved the board's state in " + path);
    Outcome outcome;
    outcome.fields.Set("file", path);
    outcome.fields.Set("record", RecordJson(record));
    outcome.fields.Set("board", BoardReportJson(state));
    return outcome;
}

}  // namespace velmor8::cli
