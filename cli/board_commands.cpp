// The commands that read the board and change its registers: show, set, mute, volume,
// preset, and what they share.
#include <optional>
#include <set>

#include "cli/assignments.h"
#include "cli/board_report.h"
#include "cli/commands.h"
#include "cli/numbers.h"
#include "cli/words.h"
#include "core/control_values.h"
#include "core/presets.h"
#include "core/status_texts.h"
#include "core/user_mute.h"

namespace velmor8::cli {
namespace {

// Changes what the assignments name, in one packet, and reports what the board holds.
Outcome WriteAssignments(CommandContext& context, const std::vector<Assignment>& assignments) {
    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console))
        return *failed;
    for (const Assignment& assignment : assignments) {
        if (assignment.reg >= core::RegistersSent(session.Chip())) {
            return WrongCommandLine(
                context.console, assignment.text + ": register " + std::to_string(assignment.reg) +
                                     " exists only on a VMD-B; this board has a " +
                                     ChipName(session.Chip()));
        }
    }
    const core::RegisterImage before = session.State().RegisterImage;
    core::RegisterImage image = before;
    const std::vector<link::RegisterValue> values = ApplyAssignments(assignments, image);
    Outcome outcome;
    if (!session.WriteRegisters(context.console, values))
        outcome.status = ExitStatus::Failed;

    Json written = Json::Array();
    for (const link::RegisterValue& value : values) {
        const int was = before[static_cast<std::size_t>(value.index)] & 0xFF;
        const int now = session.State().RegisterImage[static_cast<std::size_t>(value.index)];
        context.console.Say(RegisterLine(value.index, was) + "  ->  " + ValueText(now));
        Json entry = Json::Object();
        entry.Set("address", value.index);
        entry.Set("name", std::string(core::kRegisterNames[static_cast<std::size_t>(value.index)]));
        entry.Set("before", was);
        entry.Set("after", now);
        written.Push(std::move(entry));
    }
    outcome.fields.Set("written", std::move(written));
    return WithBoardReport(context.console, session, std::move(outcome));
}

std::optional<core::Preset> PresetNamed(std::string_view name) {
    if (EqualIgnoringCase(name, "default"))
        return core::Preset::Default;
    if (EqualIgnoringCase(name, "default-2ch"))
        return core::Preset::Default2Ch;
    if (EqualIgnoringCase(name, "dsd"))
        return core::Preset::DsdDefaults;
    return std::nullopt;
}

// The bytes next to `wanted` that some slider position of this channel sends, below and above.
std::string NearestVolumeSteps(int wanted, int channelOffset) {
    std::set<int> reachable;
    for (int position = 0; position <= core::kTrimBottom; ++position)
        reachable.insert(core::VolumeRegister(position, channelOffset) & 0xFF);
    std::string text;
    const auto above = reachable.upper_bound(wanted);
    if (above != reachable.begin())
        text += core::VolumeLabel(*std::prev(above));
    if (above != reachable.end())
        text += (text.empty() ? "" : " and ") + core::VolumeLabel(*above);
    return text;
}

}  // namespace

Outcome WithBoardReport(Console& console, BoardSession& session, Outcome outcome) {
    if (!session.ReadRegisters()) {
        session.TellNoAnswer(console, "when its registers were read");
        outcome.status = ExitStatus::Failed;
        return outcome;
    }
    outcome.fields.Set("board", BoardReportJson(session.State()));
    return outcome;
}

bool SendImage(BoardSession& session, ConsoleMessages& messages) {
    const int before = messages.Count();
    session.Protocol().SendRegisterBlock();
    return messages.Count() == before;
}

Outcome RunShow(CommandContext& context) {
    if (!context.arguments.empty())
        return WrongCommandLine(context.console, "show takes no arguments");
    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console, false))
        return *failed;
    // What was read, and nothing made up: a script must tell a board that answered with
    // offsets but has no DAC from one that answered nothing.
    for (const std::string& line : BoardReportLines(session.State(), session.OffsetsRead()))
        context.console.Say(line);
    Outcome outcome;
    if (!session.OffsetsRead()) {
        context.console.Tell("the board did not answer when its channel offsets were read");
        outcome.status = ExitStatus::Failed;
    }
    outcome.fields.Set("board", BoardReportJson(session.State(), session.OffsetsRead()));
    return outcome;
}

Outcome RunSet(CommandContext& context) {
    const ParsedAssignments parsed = ParseAssignments(context.arguments);
    if (!parsed.error.empty())
        return WrongCommandLine(context.console, parsed.error);
    return WriteAssignments(context, parsed.assignments);
}

Outcome RunMute(CommandContext& context) {
    const auto& arguments = context.arguments;
    if (arguments.size() != 1 || (arguments[0] != "on" && arguments[0] != "off"))
        return WrongCommandLine(context.console, "mute takes on or off");
    const Assignment mute{"mute " + arguments[0], core::kModeControl1, core::Field::MuteAll,
                          arguments[0] == "on" ? 1 : 0};
    return WriteAssignments(context, {mute});
}

Outcome RunVolume(CommandContext& context) {
    const auto& arguments = context.arguments;
    if (arguments.size() != 2)
        return WrongCommandLine(context.console, "volume takes a channel (1 to 8, or all) and dB");
    std::vector<int> channels;
    if (EqualIgnoringCase(arguments[0], "all")) {
        for (int k = 0; k < core::kChannelCount; ++k)
            channels.push_back(k);
    } else if (const auto channel = ParseUnsigned(arguments[0]);
               channel && *channel >= 1 && *channel <= core::kChannelCount) {
        channels.push_back(static_cast<int>(*channel) - 1);
    } else {
        return WrongCommandLine(context.console,
                                "\"" + arguments[0] + "\" is no channel: 1 to 8, or all");
    }
    std::string_view decibels = arguments[1];
    TakeSuffix(decibels, "dB");
    // In thousandths of a decibel, so a half-decibel step is exact and a finer one shows.
    const std::optional<std::int64_t> thousandths = ParseScaled(decibels, 3);
    if (!thousandths)
        return WrongCommandLine(context.console, "\"" + arguments[1] + "\" is not a number of dB");
    if (*thousandths > 0 || *thousandths < -127500 || *thousandths % 500 != 0) {
        return WrongCommandLine(context.console,
                                arguments[1] +
                                    " dB is not on the volume scale: -127.5 to 0 in "
                                    "0.5 dB steps");
    }
    const int wanted = static_cast<int>(-*thousandths / 500);  // the register counts half dB

    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console))
        return *failed;
    std::vector<link::RegisterValue> values;
    Json reported = Json::Array();
    for (int k : channels) {
        const int offset = session.State().ChannelOffset[static_cast<std::size_t>(k)];
        const std::optional<int> position = core::TrimPositionFor(wanted, offset);
        if (!position) {
            return WrongCommandLine(context.console,
                                    core::VolumeLabel(wanted) + " is no step of channel " +
                                        std::to_string(k + 1) + "'s slider; the nearest are " +
                                        NearestVolumeSteps(wanted, offset));
        }
        values.push_back({core::kVolume1 + k, wanted});
        context.console.Say("channel " + std::to_string(k + 1) + ": " + core::VolumeLabel(wanted) +
                            " (slider position " + std::to_string(*position) + ")");
        Json entry = Json::Object();
        entry.Set("channel", k + 1);
        entry.Set("position", *position);
        entry.Set("value", wanted);
        entry.Set("text", core::VolumeLabel(wanted));
        reported.Push(std::move(entry));
    }
    if (core::UserMuted(session.State().RegisterImage))
        context.console.Say("the DACs stay muted until \"mute off\"");
    Outcome outcome;
    if (!session.WriteRegisters(context.console, values))
        outcome.status = ExitStatus::Failed;
    outcome.fields.Set("channels", std::move(reported));
    return WithBoardReport(context.console, session, std::move(outcome));
}

Outcome RunPreset(CommandContext& context) {
    const auto& arguments = context.arguments;
    const std::optional<core::Preset> preset =
        arguments.size() == 1 ? PresetNamed(arguments[0]) : std::nullopt;
    if (!preset)
        return WrongCommandLine(context.console, "preset takes default, default-2ch or dsd");
    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console))
        return *failed;
    core::ControlState& state = session.State();
    // As the window's button: every trim to the bottom, the preset's registers with the
    // user's mute kept, and the volume registers from the trims.
    const bool muted = core::UserMuted(state.RegisterImage);
    core::ApplyPresetRegisters(state, *preset, muted);
    core::ComputeVolumeRegisters(state);
    Outcome outcome;
    if (!SendImage(session, context.messages))
        outcome.status = ExitStatus::Failed;
    context.console.Say("preset " + arguments[0] + " sent" +
                        (muted ? "; the DACs stay muted" : ""));
    return WithBoardReport(context.console, session, std::move(outcome));
}

}  // namespace velmor8::cli
