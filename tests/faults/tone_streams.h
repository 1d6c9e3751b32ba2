// The streaming windows of the fault scenarios: the real tone generator over the real stream
// state, opened by "Stream Tone" and closed by the board search and the shutdown as the main
// window's own is. The playlist window is only its open flag here: no scenario plays a track,
// and without one it streams nothing.
#pragma once

#include <optional>

#include "core/stream_control.h"
#include "stream/stream_state.h"
#include "stream/tone_generator.h"

namespace velmor8::testing {

class ToneStreams final : public core::StreamControl {
public:
    explicit ToneStreams(stream::StreamState& state) : m_state(state) {}
    // The generator works through the controller, so it comes once the controller exists.
    void Attach(stream::ToneGenerator& tone) { m_tone = &tone; }

    bool ToneRunning() const override { return m_state.ToneRunning.IsSet(); }
    void OpenToneGenerator() override { m_tone->Open(); }
    void FocusToneGenerator() override {}
    void CloseToneGenerator() override { m_tone->Close(); }
    bool PlaylistOpen() const override { return m_state.PlaylistOpen.IsSet(); }
    void OpenPlaylist() override { m_state.PlaylistOpen.Set(true); }
    void FocusPlaylist() override {}
    void ClosePlaylist() override {
        m_state.PlaylistOpen.Set(false);
        m_state.SerialFormatLocked.Set(false);
    }
    bool FeederFinished() const override { return m_state.FeederFinished.IsSet(); }
    void LockSerialFormat() override { m_state.SerialFormatLocked.Set(true); }
    bool SerialFormatLocked() const override { return m_state.SerialFormatLocked.IsSet(); }
    int StreamSampleRate() const override { return m_state.StreamSampleRate.Load(); }
    // The user closes the jumper note with OK and leaves its box clear.
    std::optional<bool> ShowJumperNote(core::NoteMode) override { return false; }

private:
    stream::StreamState& m_state;
    stream::ToneGenerator* m_tone = nullptr;
};

}  // namespace velmor8::testing
