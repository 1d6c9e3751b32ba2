#include "stream/playlist.h"

#include "core/register_map.h"
#include "core/user_mute.h"
#include "link/clock_table.h"
#include "stream/playlist_entries.h"

namespace velmor8::stream {
namespace {

// Lets the DACs settle before the stream stops and again before they play.
constexpr int kMuteSettleMs = 500;

}  // namespace

Playlist::Playlist(const PlaylistContext& context) : m_context(context), m_engine(context.state) {}

Playlist::~Playlist() {
    StopStream();
}

void Playlist::AddFiles() {
    if (Running())
        TogglePause();
    for (const std::string& path : m_context.view.ChooseAudioFiles()) {
        if (!IsListedKind(path)) {
            m_context.messages.Inform(kNotSupportedText);
            continue;
        }
        m_rows.push_back(RowText(path));
        m_context.view.AppendRow(m_rows.back());
    }
    m_context.view.BringToTop();
}

void Playlist::RemoveSelected() {
    const std::optional<int> selected = m_context.view.SelectedRow();
    if (selected && *selected >= 0 && *selected < Count()) {
        const int removed = *selected;
        // The entry being played is about to disappear, so its stream ends before the rows move.
        if (removed == m_currentTrack)
            StopStream();
        // Moves each later row up by one, then drops the last. Removing row 1 of four copies row 2
        // to 1 and row 3 to 2, and row 3 goes.
        for (int row = removed; row + 1 < Count(); ++row) {
            const auto at = static_cast<std::size_t>(row);
            m_rows[at] = m_rows[at + 1];
            m_context.view.SetRowText(row, m_rows[at]);
        }
        m_rows.pop_back();
        m_context.view.DeleteLastRow();
    }
    m_context.view.BringToTop();
}

void Playlist::Previous() {
    StopStream();
    // Wraps from the first entry to the last: with three entries, 0 becomes 2. On an empty list
    // the result is -1, which OpenCurrentTrack and SelectCurrent both cope with.
    m_currentTrack = m_currentTrack == 0 ? Count() - 1 : m_currentTrack - 1;
    PlayCurrentTrack();
    SelectCurrent();
}

void Playlist::Next() {
    StopStream();
    m_currentTrack = m_currentTrack < Count() - 1 ? m_currentTrack + 1 : 0;
    PlayCurrentTrack();
    // Selected only after playing has started, because OpenClockedTrack may have moved on to a
    // later entry.
    SelectCurrent();
}

void Playlist::TrackEnded(int stream) {
    // If stream 4 reports its end but the user has started stream 5 meanwhile, the numbers differ
    // and nothing is skipped.
    if (stream == m_stream && Running())
        Next();
}

void Playlist::PlaySelected() {
    // Comes before the selection is looked at, so a double-click on empty space stops the stream
    // too.
    StopStream();
    const std::optional<int> selected = m_context.view.SelectedRow();
    if (!selected) {
        // A double-click on empty space: there is no entry to open.
        m_context.view.SetStatus(kSettingClocksText);
        m_context.messages.Inform(Count() == 0 ? kEmptyListText : kCouldNotOpenText);
        return;
    }
    m_currentTrack = *selected;
    PlayCurrentTrack();
}

void Playlist::SelectCurrent() {
    if (m_currentTrack >= 0 && m_currentTrack < Count())
        m_context.view.SelectRow(m_currentTrack);
}

bool Playlist::OpenCurrentTrack() {
    if (m_rows.empty()) {
        m_context.messages.Inform(kEmptyListText);
        return false;
    }
    // Past either end after a removal, or after Previous on an empty list.
    if (m_currentTrack < 0 || m_currentTrack >= Count())
        m_currentTrack = 0;
    // The list stores only the row texts, so the path is recovered from the text that RowText
    // made.
    m_currentTrackPath = PathOfRow(m_rows[static_cast<std::size_t>(m_currentTrack)]);
    if (NeedsConversion(m_currentTrackPath)) {
        m_context.messages.Inform(kNotConvertedText);
        m_context.view.BringToTop();
        return false;
    }
    m_openedTrack = SoundFile::Open(m_currentTrackPath);
    // A file without a single frame opens, but there is nothing in it to play.
    if (m_openedTrack && m_openedTrack->Frames() <= 0)
        m_openedTrack.reset();
    if (!m_openedTrack) {
        m_context.messages.Inform(kCouldNotOpenText);
        m_context.view.BringToTop();
        return false;
    }
    return true;
}

// Only an unsuitable rate leads on to the next entry; a file that cannot be opened or needs
// conversion ends the search. The index grows on each pass and does not wrap, so a list without a
// usable rate ends at its last entry.
bool Playlist::OpenClockedTrack() {
    for (;;) {
        if (!OpenCurrentTrack())
            return false;
        const int rate = m_openedTrack->SampleRate();
        if (link::BoardClocksRate(rate))
            return true;
        m_openedTrack.reset();
        m_context.messages.Inform(UnclockedRateText(m_currentTrackPath, rate));
        m_context.view.BringToTop();
        if (m_currentTrack >= Count() - 1)
            return false;
        ++m_currentTrack;
        SelectCurrent();
    }
}

void Playlist::PlayCurrentTrack() {
    StopStream();
    m_context.view.SetStatus(kSettingClocksText);
    if (OpenClockedTrack())
        StartTrack(std::move(m_openedTrack));
}

void Playlist::PlayOpenedFile(std::unique_ptr<SoundFile> file) {
    StopStream();
    m_context.view.SetStatus(kSettingClocksText);
    StartTrack(std::move(file));
}

void Playlist::StartTrack(std::unique_ptr<SoundFile> track) {
    link::CUsbEndpoint* streamEndpoint = m_context.protocol.Endpoints().stream;
    if (streamEndpoint == nullptr) {
        // The board went away; its reconnection closes this window next.
        return;
    }
    m_context.state.StreamSampleRate.Store(track->SampleRate());
    if (m_context.protocol.Endpoints().command != nullptr) {
        ++m_holdingSequences;
        m_context.protocol.SetBoardSampleRate(track->SampleRate());
    }

    ++m_stream;
    std::function<void()> ended;
    if (m_context.trackEnded)
        ended = [report = m_context.trackEnded, stream = m_stream] { report(stream); };
    m_feeder = std::make_unique<PlaylistFeeder>(
        m_context.state, PlaylistSwitches{m_running, m_paused, m_context.forceTwoChannel},
        std::move(track), std::move(ended));
    m_engine.Start(*m_feeder, m_running, *streamEndpoint);
    m_context.view.SetStatus(kStreamPlayingText);
    m_context.view.ShowPlaying(true);
}

std::int64_t Playlist::FramesReadOfTrack() const {
    return m_feeder ? m_feeder->FramesRead() : 0;
}

void Playlist::WriteModeControl1() {
    // Looked up at each write, as the board can be unplugged between the mute and the unmute.
    if (m_context.protocol.Endpoints().command != nullptr) {
        m_context.protocol.WriteRegisterNoReply(
            core::kModeControl1, m_context.control.RegisterImage[core::kModeControl1]);
    }
}

void Playlist::StopStream() {
    // Makes repeated calls harmless: Next and Previous stop the stream and PlayCurrentTrack stops
    // it again, but the mute sequence and its waits run once.
    if (!Running())
        return;
    ++m_holdingSequences;
    m_context.view.SetStatus(kShuttingDownText);
    if (Paused()) {
        // The pause must not carry over to the next stream, which uses the same switch.
        m_paused.Set(false);
        m_context.view.ShowPaused(false);
    }
    m_context.view.ShowPlaying(false);

    core::RegisterImage& image = m_context.control.RegisterImage;
    // Changes the image only; the write that follows sends the mute to the board. The user's own
    // mute setting is remembered for EndChangeMute.
    const bool userMuted = core::BeginChangeMute(image);
    WriteModeControl1();
    if (m_context.protocol.Endpoints().command != nullptr)
        m_context.time.SleepMs(kMuteSettleMs);

    // The switch has to be off before the wait, since the feeder reads it to learn that it should
    // end. The DACs are already muted by now, so the break in the samples is not heard.
    m_running.Set(false);
    m_engine.WaitUntilEnded();

    m_context.time.SleepMs(kMuteSettleMs);
    // Unmute only what this stop muted: a user who had muted the DACs stays muted.
    core::EndChangeMute(image, userMuted);
    WriteModeControl1();
    m_context.view.SetStatus("");
}

void Playlist::TogglePause() {
    const bool paused = !Paused();
    m_paused.Set(paused);
    m_context.view.ShowPaused(paused);
    m_context.view.SetStatus(paused ? kStreamPausedText : kStreamPlayingText);
}

void Playlist::Close() {
    // Must come first: the stream has to end before the rows go and the main window gets its
    // controls back.
    StopStream();
    while (!m_rows.empty()) {
        m_rows.pop_back();
        m_context.view.DeleteLastRow();
    }
    m_context.state.PlaylistOpen.Set(false);
    m_context.state.SerialFormatLocked.Set(false);
}

}  // namespace velmor8::stream
