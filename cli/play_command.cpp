// play: WAV files one after another, by the playlist's rules.
#include <array>
#include <atomic>
#include <memory>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "core/stream_registers.h"
#include "platform/termination_signals.h"
#include "stream/playlist.h"
#include "stream/sound_file.h"

namespace velmor8::cli {
namespace {

constexpr int kPollMs = 10;
constexpr std::array<std::string_view, 1> kFlags{"--force-2ch"};

// The playlist window's side: no window; the rows are the command line's files, offered to
// the playlist one at a time, and the selection is the tool's.
class ToolPlaylistView final : public stream::PlaylistView {
public:
    void SetStatus(std::string_view) override {}
    void ShowPlaying(bool) override {}
    void ShowPaused(bool) override {}
    void AppendRow(std::string_view) override {}
    void SetRowText(int, std::string_view) override {}
    void DeleteLastRow() override {}
    std::optional<int> SelectedRow() const override { return m_selected; }
    void SelectRow(int row) override { m_selected = row; }
    void BringToTop() override {}
    std::vector<std::string> ChooseAudioFiles() override { return std::exchange(m_offered, {}); }

    void Offer(const std::string& path) { m_offered = {path}; }

private:
    std::vector<std::string> m_offered;
    std::optional<int> m_selected;
};

}  // namespace

Outcome RunPlay(CommandContext& context) {
    const CommandOptions options = ParseCommandOptions(context.arguments, {}, kFlags);
    if (!options.error.empty())
        return WrongCommandLine(context.console, options.error);
    if (options.others.empty())
        return WrongCommandLine(context.console, "play needs at least one file");

    BoardSession session(context.usb, context.time, context.messages);
    if (auto failed = session.Open(context.console))
        return *failed;
    link::BoardProtocol& protocol = session.Protocol();
    if (!stream::CheckStreamingPossible(context.messages, protocol.Endpoints(), session.Device()))
        return Outcome{ExitStatus::Failed};

    // As "Stream Audio": the serial input in the playlist's format, muted DACs kept muted.
    core::ControlState& state = session.State();
    const bool muted = core::ReadField(state.RegisterImage, core::Field::MuteAll) != 0;
    core::PrepareImageForPlaylist(state.RegisterImage);
    if (muted)
        core::WriteField(state.RegisterImage, core::Field::MuteAll, 1);
    if (!SendImage(session, context.messages))
        return Outcome{ExitStatus::Failed};

    stream::StreamState streams;
    stream::SharedValue forceTwoChannel{options.Flag("--force-2ch") ? 1 : 0};
    std::atomic<bool> trackEnded = false;
    ToolPlaylistView view;
    stream::Playlist playlist({streams, state, protocol, context.time, context.messages, view,
                               forceTwoChannel, [&trackEnded] { trackEnded = true; }});
    platform::TerminationSignals signals;

    // Every file goes into the list first: adding one while a track plays would pause it.
    std::vector<std::optional<int>> rows;
    for (const std::string& path : options.others) {
        const int before = playlist.Count();
        view.Offer(path);
        playlist.AddFiles();
        rows.push_back(playlist.Count() > before ? std::optional<int>(before) : std::nullopt);
    }

    Outcome outcome;
    Json files = Json::Array();
    bool interrupted = false;
    bool gone = false;
    for (std::size_t i = 0; i < options.others.size(); ++i) {
        const std::string& path = options.others[i];
        Json file = Json::Object();
        file.Set("file", path);
        bool played = false;
        if (!interrupted && !gone && rows[i]) {
            trackEnded = false;
            view.SelectRow(*rows[i]);
            playlist.PlaySelected();
            if (playlist.Running()) {
                // The file's facts, for the report; the playlist has its own handle.
                if (const auto facts = stream::SoundFile::Open(path)) {
                    file.Set("rate", facts->SampleRate());
                    file.Set("channels", facts->Channels());
                    file.Set("frames", facts->Frames());
                }
                while (!trackEnded) {
                    interrupted = signals.TakeSignals();
                    gone = session.Device().Gone();
                    if (interrupted || gone)
                        break;
                    context.time.SleepMs(kPollMs);
                }
                played = trackEnded;
            }
        }
        if (played) {
            context.console.Say("played " + path);
        } else {
            context.console.Tell("skipped " + path);
            outcome.status = ExitStatus::Failed;
        }
        file.Set("played", played);
        files.Push(std::move(file));
    }
    playlist.Close();
    if (interrupted)
        context.console.Tell("interrupted");
    if (gone)
        context.console.Tell("the board went away during the stream");

    outcome.fields.Set("files", std::move(files));
    outcome.fields.Set("interrupted", interrupted);
    if (gone)
        return outcome;
    return WithBoardReport(context.console, session, std::move(outcome));
}

}  // namespace velmor8::cli
