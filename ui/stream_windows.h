// The streaming windows as the controller and the board search see them: the stream's
// shared flags, and the tone generator, the playlist and the jumper note, which come with
// their own changes. Until they exist, opening, focusing and closing them does nothing and
// no stream ever starts, so the flags keep their values from program start.
#pragma once

#include "core/stream_control.h"
#include "stream/stream_state.h"

namespace velmor8::ui {

class StreamWindows final : public core::StreamControl {
public:
    explicit StreamWindows(stream::StreamState& state) : m_state(state) {}

    bool ToneRunning() const override { return m_state.ToneRunning.IsSet(); }
    bool PlaylistOpen() const override { return m_state.PlaylistOpen.IsSet(); }
    bool FeederFinished() const override { return m_state.FeederFinished.IsSet(); }
    void LockSerialFormat() override { m_state.SerialFormatLocked.Set(true); }
    int StreamSampleRate() const override { return m_state.StreamSampleRate.Load(); }

    // Hooks for the tone generator, the playlist and the jumper note.
    void OpenToneGenerator() override {}
    void FocusToneGenerator() override {}
    void CloseToneGenerator() override {}
    void OpenPlaylist() override {}
    void FocusPlaylist() override {}
    void ClosePlaylist() override {}
    // As if closed with Escape: the do-not-show-again choice stays as it was.
    std::optional<bool> ShowJumperNote(core::NoteMode) override { return std::nullopt; }

private:
    stream::StreamState& m_state;
};

}  // namespace velmor8::ui
