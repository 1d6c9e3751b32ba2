// The playlist's behaviour, free of any toolkit: the entries, the current track, the
// picture buttons' actions and the stream of the current track, which it starts with a
// PlaylistFeeder and stops with the DACs muted around the end. Everything here runs on the
// user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/register_image.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/board_protocol.h"
#include "stream/playlist_feeder.h"
#include "stream/playlist_view.h"
#include "stream/stream_engine.h"

namespace velmor8::stream {

inline constexpr const char* kSettingClocksText = "Setting clocks.";
inline constexpr const char* kStreamPlayingText = "Stream Playing";
inline constexpr const char* kStreamPausedText = "Stream Paused";
inline constexpr const char* kShuttingDownText = "Shutting down stream.";

// Everything the playlist works with. forceTwoChannel outlives the playlist window, so the
// box keeps its state from one opening to the next.
struct PlaylistContext {
    StreamState& state;
    core::ControlState& control;
    link::BoardProtocol& protocol;
    core::TimeSource& time;
    core::UserMessages& messages;
    PlaylistView& view;
    SharedValue& forceTwoChannel;
    // Runs on the feeder thread when a track has played to its end, with the number of its
    // stream; the window answers with TrackEnded on its own thread.
    std::function<void(int stream)> trackEnded;
};

class Playlist {
public:
    // As the window opens: no entries, the first track current, nothing playing.
    explicit Playlist(const PlaylistContext& context);
    // Stops a stream still running.
    ~Playlist();
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // The picture buttons, the list's double-click and the box.
    void AddFiles();
    void RemoveSelected();
    void Previous();
    void Next();
    // The answer to a track's end: Next, unless the user has stopped that stream or started
    // another since the end was reported, so that a late report never skips a track.
    void TrackEnded(int stream);
    void PlaySelected();
    void PlayCurrentTrack();
    // Plays a file that the caller has opened and checked (it has frames, at a rate the board
    // clocks) as the current track plays: for a program that opens each of its files once,
    // before it sends the board anything, so that a FIFO is read once and a file that cannot
    // play changes nothing.
    void PlayOpenedFile(std::unique_ptr<SoundFile> file);
    void StopStream();
    void TogglePause();
    void SetForceTwoChannel(bool on) { m_context.forceTwoChannel.Set(on); }
    // The window is closing: the stream stops, the rows go, and the main window may use the
    // serial format and the playlist button again.
    void Close();

    int Count() const { return static_cast<int>(m_rows.size()); }
    int CurrentTrack() const { return m_currentTrack; }
    const std::string& CurrentTrackPath() const { return m_currentTrackPath; }
    bool Running() const { return m_running.IsSet(); }
    bool Paused() const { return m_paused.IsSet(); }
    // How many stream stops and clock changes have run so far. Each holds the calling thread
    // for about a second, during which the window takes no input.
    int HoldingSequences() const { return m_holdingSequences; }
    // The frames the last track started gave the stream from its file; once it has ended by
    // itself, every one of them has reached the board.
    std::int64_t FramesReadOfTrack() const;

private:
    // Opens the current entry's file; false, with the user told why, when it cannot play.
    bool OpenCurrentTrack();
    // Opens the current entry's file, passing over each entry at a rate the board cannot
    // clock: the user is told, and the next entry becomes current. Past the last entry
    // nothing plays.
    bool OpenClockedTrack();
    // Sets the board's clock for the track and starts its stream.
    void StartTrack(std::unique_ptr<SoundFile> track);
    void SelectCurrent();
    void WriteModeControl1();

    PlaylistContext m_context;
    std::vector<std::string> m_rows;
    int m_currentTrack = 0;
    std::string m_currentTrackPath;
    std::unique_ptr<SoundFile> m_openedTrack;
    int m_holdingSequences = 0;
    // The number of the stream last started, counted from 1.
    int m_stream = 0;

    // Written here, on the user-interface thread; read by the feeder once per frame.
    SharedValue m_running{0};
    SharedValue m_paused{0};
    // Replaced only once the stream it fed has ended.
    std::unique_ptr<PlaylistFeeder> m_feeder;
    StreamEngine m_engine;
};

}  // namespace velmor8::stream
