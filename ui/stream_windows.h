// The streaming windows as the controller and the board search see them: the stream's
// shared flags, and the tone generator, the playlist and the jumper note, which come with
// their own changes. Until they exist, opening, focusing and closing them does nothing and
// no stream ever starts, so the flags keep their values from program start.
#pragma once

#include <functional>

#include "core/stream_control.h"
#include "stream/stream_state.h"
#include "ui/playlist_dialog.h"
#include "ui/tone_generator_dialog.h"

namespace velmor8::ui {

class StreamWindows final : public core::StreamControl {
public:
    explicit StreamWindows(stream::StreamState& state) : m_state(state) {}

    bool ToneRunning() const override { return m_state.ToneRunning.IsSet(); }
    bool PlaylistOpen() const override { return m_state.PlaylistOpen.IsSet(); }
    bool FeederFinished() const override { return m_state.FeederFinished.IsSet(); }
    void LockSerialFormat() override { m_state.SerialFormatLocked.Set(true); }
    bool SerialFormatLocked() const override { return m_state.SerialFormatLocked.IsSet(); }
    int StreamSampleRate() const override { return m_state.StreamSampleRate.Load(); }

    // Hooks for the tone generator, the playlist and the jumper note.
    // The tone generator opens over the main window and works through its controller, so the
    // application hands it in once the main window exists.
    void SetToneGeneratorWindow(ToneGeneratorWindow* tone) { m_tone = tone; }
    void OpenToneGenerator() override {
        if (m_tone)
            m_tone->Open();
    }
    void FocusToneGenerator() override {
        if (m_tone)
            m_tone->Focus();
    }
    void CloseToneGenerator() override {
        if (m_tone)
            m_tone->Close();
    }
    // The playlist window needs the main window and its board link, so the application hands
    // in its owner once the main window exists.
    void SetPlaylistWindows(PlaylistDialogOwner* owner) { m_playlist = owner; }
    void OpenPlaylist() override {
        if (m_playlist)
            m_playlist->Open();
    }
    void FocusPlaylist() override {
        if (m_playlist)
            m_playlist->Focus();
    }
    void ClosePlaylist() override {
        if (m_playlist)
            m_playlist->Close();
    }
    // The jumper note needs the main window as its parent, so the application hands it in
    // once the window exists; before that the note counts as closed with Escape.
    using JumperNote = std::function<std::optional<bool>(core::NoteMode)>;
    void SetJumperNote(JumperNote show) { m_showJumperNote = std::move(show); }
    std::optional<bool> ShowJumperNote(core::NoteMode mode) override {
        return m_showJumperNote ? m_showJumperNote(mode) : std::nullopt;
    }

private:
    stream::StreamState& m_state;
    ToneGeneratorWindow* m_tone = nullptr;
    PlaylistDialogOwner* m_playlist = nullptr;
    JumperNote m_showJumperNote;
};

}  // namespace velmor8::ui
