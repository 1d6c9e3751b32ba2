// play: WAV files one after another, by the playlist's rules.
#include <array>
#include <atomic>
#include <memory>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "core/stream_registers.h"
#include "core/user_mute.h"
#include "platform/termination_signals.h"
#include "stream/playlist.h"
#include "stream/sound_file.h"
#include "stream/windowless_playlist_view.h"

namespace velmor8::cli {
namespace {

constexpr int kPollMs = 10;
constexpr std::array<std::string_view, 1> kFlags{"--force-2ch"};

}  // namespace

Outcome RunPlay(CommandContext& context) {
    const CommandOptions options = ParseCommandOptions(context.arguments, {}, kFlags);
    if (!options.error.empty())
        return WrongCommandLine(context.console, options.error);
    if (options.others.empty())
        return WrongCommandLine(context.console, "play needs at least one file");

    if (auto failed = OpenForStreaming(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    link::BoardProtocol& protocol = board.Protocol();

    // As "Stream Audio": the serial input in the playlist's format, muted DACs kept muted.
    core::ControlState& state = board.State();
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

    // Every file goes into the list first: adding one while a track plays would pause it.
    const std::vector<std::string>& paths = options.others;
    std::vector<std::size_t> fileOfRow;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const int before = playlist.Count();
        view.Offer(paths[i]);
        playlist.AddFiles();
        if (playlist.Count() > before)
            fileOfRow.push_back(i);
    }

    // Each row once, in order. Starting one, the playlist passes over the rows after it whose
    // rate the board cannot clock, telling the user of each, and plays the next it can.
    std::vector<bool> played(paths.size());
    bool interrupted = false;
    bool gone = false;
    for (int row = 0; row < playlist.Count() && !interrupted && !gone;) {
        trackEnded = false;
        view.SelectRow(row);
        playlist.PlaySelected();
        const int current = playlist.CurrentTrack();
        if (playlist.Running()) {
            while (!trackEnded) {
                interrupted = signals.TakeSignals();
                gone = board.Device().Gone();
                if (interrupted || gone)
                    break;
                context.time.SleepMs(kPollMs);
            }
            played[fileOfRow[static_cast<std::size_t>(current)]] = trackEnded;
        }
        row = current + 1;
    }

    Outcome outcome;
    Json files = Json::array();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Json file = Json::object();
        file["file"] = paths[i];
        if (played[i]) {
            context.console.Say("played " + paths[i]);
            // The file's facts, for the report.
            if (const auto facts = stream::SoundFile::Open(paths[i])) {
                file["rate"] = facts->SampleRate();
                file["channels"] = facts->Channels();
                file["frames"] = facts->Frames();
            }
        } else {
            context.console.Tell("skipped " + paths[i]);
            outcome.status = ExitStatus::Failed;
        }
        file["played"] = bool{played[i]};
        files.push_back(std::move(file));
    }
    playlist.Close();
    if (interrupted)
        context.console.Tell("interrupted");
    if (gone)
        context.console.Tell("the board went away during the stream");

    outcome.fields["files"] = std::move(files);
    outcome.fields["interrupted"] = interrupted;
    if (gone)
        return outcome;
    return WithBoardReport(context.console, board, std::move(outcome));
}

}  // namespace velmor8::cli
