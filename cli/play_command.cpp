// play: WAV files one after another, by the playlist's rules.
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/play_files.h"
#include "cli/register_changes.h"
#include "core/stream_registers.h"
#include "core/user_mute.h"
#include "platform/termination_signals.h"
#include "stream/playlist.h"
#include "stream/windowless_playlist_view.h"

namespace velmor8::cli {
namespace {

constexpr int kPollMs = 10;
constexpr std::array<std::string_view, 1> kFlags{"--force-2ch"};
constexpr const char* kInterruptedText = "interrupted";
constexpr const char* kGoneText = "the board went away during the stream";

Json FileJson(const PlayFile& file) {
    Json json = Json::object();
    json["file"] = file.path;
    json["played"] = file.played;
    if (file.rate > 0) {
        json["rate"] = file.rate;
        json["channels"] = file.channels;
    }
    if (file.played) {
        json["frames"] = file.framesPlayed;
        json["frames_promised"] = file.framesPromised ? Json(*file.framesPromised) : Json(nullptr);
    } else {
        json["reason"] = file.whyNot;
    }
    return json;
}

// What the user learns of each file once the stream has closed; false when not every file
// played.
bool ReportFiles(Console& console, std::vector<PlayFile>& files, Json& json) {
    bool all = true;
    for (const PlayFile& file : files) {
        json.push_back(FileJson(file));
        all = all && file.played;
        if (!file.played)
            continue;
        console.Say("played " + file.path + " (" + std::to_string(file.rate) + " Hz, " +
                    std::to_string(file.channels) + " channels, " +
                    std::to_string(file.framesPlayed) + " frames)");
        // A file cut short (a copy that stopped, a header written before the data) plays what
        // it holds; the user learns how much that was.
        if (file.framesPromised && *file.framesPromised > file.framesPlayed) {
            console.Tell(file.path + " ends early: " + std::to_string(file.framesPlayed) +
                         " of the " + std::to_string(*file.framesPromised) +
                         " frames its header promises played; the file may be incomplete");
        }
    }
    return all;
}

}  // namespace

Outcome RunPlay(CommandContext& context) {
    const CommandOptions options = ParseCommandOptions(context.arguments, {}, kFlags);
    if (!options.error.empty())
        return WrongCommandLine(context.console, options.error);
    if (options.others.empty())
        return WrongCommandLine(context.console, "play needs at least one file");
    if (std::ranges::any_of(options.others, [](const std::string& path) { return path.empty(); }))
        return WrongCommandLine(context.console, "play takes file names, not an empty one");

    // Every file is opened and checked before the board is touched: what cannot play changes
    // nothing there.
    std::vector<PlayFile> files = OpenPlayFiles(options.others, context.console);
    Outcome outcome;
    if (std::ranges::none_of(files, [](const PlayFile& file) { return file.whyNot.empty(); })) {
        context.console.Tell("none of the files can play; nothing was sent to the board");
        outcome.status = ExitStatus::Failed;
        Json json = Json::array();
        ReportFiles(context.console, files, json);
        outcome.fields["files"] = std::move(json);
        outcome.fields["interrupted"] = false;
        return outcome;
    }

    if (auto failed = OpenForStreaming(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    link::BoardProtocol& protocol = board.Protocol();

    // As "Stream Audio": the serial input in the playlist's format, muted DACs kept muted.
    core::ControlState& state = board.State();
    const core::RegisterImage before = state.RegisterImage;
    core::PrepareImageForPlaylist(state.RegisterImage, core::UserMuted(state.RegisterImage));
    if (!board.SendRegisterBlock())
        return Outcome{ExitStatus::Failed};

    stream::StreamState streams;
    stream::SharedValue forceTwoChannel{options.Flag("--force-2ch") ? 1 : 0};
    std::atomic<bool> trackEnded = false;
    stream::WindowlessPlaylistView view;
    stream::Playlist playlist({streams, state, protocol, context.time, context.messages, view,
                               forceTwoChannel, [&trackEnded](int) { trackEnded = true; }});
    platform::TerminationSignals signals;

    bool interrupted = false;
    bool gone = false;
    for (PlayFile& file : files) {
        if (!file.sound)
            continue;
        if (interrupted || gone) {
            file.whyNot = interrupted ? kInterruptedText : kGoneText;
            file.sound.reset();
            continue;
        }
        trackEnded = false;
        playlist.PlayOpenedFile(std::move(file.sound));
        while (playlist.Running() && !trackEnded) {
            interrupted = signals.TakeSignals();
            gone = board.Device().Gone();
            if (interrupted || gone)
                break;
            context.time.SleepMs(kPollMs);
        }
        file.played = trackEnded;
        file.framesPlayed = playlist.FramesReadOfTrack();
        if (!file.played)
            file.whyNot = interrupted ? kInterruptedText
                          : gone      ? kGoneText
                                      : "its stream did not start";
    }
    // The stream closes in order before anything is written: a hang-up may take the output.
    playlist.Close();

    Json json = Json::array();
    if (!ReportFiles(context.console, files, json))
        outcome.status = ExitStatus::Failed;
    if (interrupted) {
        context.console.Tell(kInterruptedText);
        outcome.signal = signals.Received();
    }
    if (gone)
        context.console.Tell(kGoneText);

    outcome.fields["files"] = std::move(json);
    outcome.fields["interrupted"] = interrupted;
    if (!gone)
        outcome = WithBoardReport(context.console, board, std::move(outcome));
    ReportStreamChanges(context.console, before, board.State(), outcome);
    return outcome;
}

}  // namespace velmor8::cli
