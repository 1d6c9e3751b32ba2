// The commands that read the board and change its registers: show, set, mute, volume,
// preset, and what they share.
#include <optional>
#include <set>

#include "cli/assignments.h"
#include "cli/board_report.h"
#include "cli/commands.h"
#include "cli/numbers.h"
#include "cli/register_changes.h"
#include "cli/words.h"
#include "core/control_values.h"
#include "core/presets.h"
#include "core/status_texts.h"
#include "core/user_mute.h"

namespace velmor8::cli {
namespace {

// Changes what the assignments name, in one packet, and reports what the board holds.
Outcome WriteAssignments(CommandContext& context, const std::vector<Assignment>& assignments) {
    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    for (const Assignment& assignment : assignments) {
        if (assignment.reg >= core::RegistersSent(board.Chip())) {
            const std::string registerName =
                std::string(core::kRegisterNames[static_cast<std::size_t>(assignment.reg)]) +
                " (register " + std::to_string(assignment.reg) + ")";
            const std::string what = assignment.field
                                         ? std::string(core::Info(*assignment.field).name) +
                                               " is a field of " + registerName + ", which"
                                         : registerName;
            return WrongCommandLine(context.console,
                                    assignment.text + ": " + what + " exists only on a VMD-B; " +
                                        "this board has a " + ChipName(board.Chip()));
        }
    }
    const core::RegisterImage before = board.State().RegisterImage;
    core::RegisterImage image = before;
    const std::vector<link::RegisterValue> values = ApplyAssignments(assignments, image);
    Outcome outcome;
    if (!WriteRegisters(context.console, board, values))
        outcome.status = ExitStatus::Failed;

    Json written = Json::array();
    for (const link::RegisterValue& value : values) {
        const int was = before[static_cast<std::size_t>(value.index)] & 0xFF;
        const int now = board.State().RegisterImage[static_cast<std::size_t>(value.index)];
        context.console.Say(RegisterChangeLine(value.index, was, now));
        written.push_back(RegisterChangeJson(value.index, was, now));
    }
    outcome.fields["written"] = std::move(written);
    return WithBoardReport(context.console, board, std::move(outcome));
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

// For a volume that some of the channels' sliders cannot give: the first such channel's
// nearest steps, and the set command that writes the register byte for each of them anyway.
// Empty when every channel's slider gives it.
std::string UnreachableVolumeText(int wanted, const std::vector<int>& channels,
                                  const core::ControlState& state) {
    std::string text;
    std::string assignments;
    for (int k : channels) {
        const int offset = state.ChannelOffset[static_cast<std::size_t>(k)];
        if (core::TrimPositionFor(wanted, offset))
            continue;
        if (text.empty()) {
            text = core::VolumeLabel(wanted) + " is no step of channel " + std::to_string(k + 1) +
                   "'s slider, whose steps grow coarser toward the bottom; the nearest it gives "
                   "are " +
                   NearestVolumeSteps(wanted, offset);
        }
        assignments += " Volume" + std::to_string(k + 1) + "=" + std::to_string(wanted);
    }
    if (text.empty())
        return text;
    return text + ". To write " + core::VolumeLabel(wanted) +
           " to the register anyway: velmor8ctl set" + assignments;
}

}  // namespace

Outcome WithBoardReport(Console& console, session::BoardSession& board, Outcome outcome) {
    if (!board.ReadRegisters()) {
        TellNoAnswer(console, board, "when its registers were read");
        outcome.status = ExitStatus::Failed;
        return outcome;
    }
    outcome.fields["board"] = BoardReportJson(board.State());
    return outcome;
}

Outcome RunShow(CommandContext& context) {
    if (!context.arguments.empty())
        return WrongCommandLine(context.console, "show takes no arguments");
    if (auto failed = OpenBoard(context.console, context.board, false))
        return *failed;
    session::BoardSession& board = context.board.Get();
    const core::ControlState& state = board.State();
    // What was read, and nothing made up: a script must tell a board that answered with
    // offsets but has no DAC from one that answered nothing.
    for (const std::string& line : BoardReportLines(state, board.OffsetsRead()))
        context.console.Say(line);
    Outcome outcome;
    if (!board.OffsetsRead()) {
        context.console.Tell("the board did not answer when its channel offsets were read");
        outcome.status = ExitStatus::Failed;
    }
    outcome.fields["board"] = BoardReportJson(state, board.OffsetsRead());
    return outcome;
}

Outcome RunSet(CommandContext& context) {
    const ParsedAssignments parsed = ParseAssignments(context.arguments);
    if (!parsed.error.empty())
        return WrongCommandLine(context.console, parsed.error);
    for (const std::string& warning : OverlapWarnings(parsed.assignments))
        context.console.Tell(warning);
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

    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    if (const std::string unreachable = UnreachableVolumeText(wanted, channels, board.State());
        !unreachable.empty())
        return WrongCommandLine(context.console, unreachable);
    std::vector<link::RegisterValue> values;
    Json reported = Json::array();
    for (int k : channels) {
        const int offset = board.State().ChannelOffset[static_cast<std::size_t>(k)];
        const std::optional<int> position = core::TrimPositionFor(wanted, offset);
        values.push_back({core::kVolume1 + k, wanted});
        context.console.Say("channel " + std::to_string(k + 1) + ": " + core::VolumeLabel(wanted) +
                            " (slider position " + std::to_string(*position) + ")");
        Json entry = Json::object();
        entry["channel"] = k + 1;
        entry["position"] = *position;
        entry["value"] = wanted;
        entry["text"] = core::VolumeLabel(wanted);
        reported.push_back(std::move(entry));
    }
    if (core::UserMuted(board.State().RegisterImage))
        context.console.Say("the DACs stay muted until \"mute off\"");
    Outcome outcome;
    if (!WriteRegisters(context.console, board, values))
        outcome.status = ExitStatus::Failed;
    outcome.fields["channels"] = std::move(reported);
    return WithBoardReport(context.console, board, std::move(outcome));
}

Outcome RunPreset(CommandContext& context) {
    const auto& arguments = context.arguments;
    const std::optional<core::Preset> preset =
        arguments.size() == 1 ? PresetNamed(arguments[0]) : std::nullopt;
    if (!preset)
        return WrongCommandLine(context.console, "preset takes default, default-2ch or dsd");
    if (auto failed = OpenBoard(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    core::ControlState& state = board.State();
    // As the window's button: every trim to the bottom, the preset's registers with the
    // user's mute kept, and the volume registers from the trims.
    const bool muted = core::UserMuted(state.RegisterImage);
    core::ApplyPresetRegisters(state, *preset, muted);
    core::ComputeVolumeRegisters(state);
    Outcome outcome;
    if (!board.SendRegisterBlock())
        outcome.status = ExitStatus::Failed;
    context.console.Say("preset " + arguments[0] + " sent" +
                        (muted ? "; the DACs stay muted" : ""));
    return WithBoardReport(context.console, board, std::move(outcome));
}

}  // namespace velmor8::cli
