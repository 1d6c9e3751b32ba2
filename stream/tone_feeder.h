// The tone's side of a stream: the settings the tone generator shares with its feeder, and
// ToneFeeder, which plays the tone table into the ring, one entry per frame (two at 48000 Hz
// and below), on one channel or on all eight, aligned for the serial format chosen.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "stream/frame_budget.h"
#include "stream/stream_feeder.h"
#include "stream/tone_channel_picker.h"
#include "stream/tone_table.h"

namespace velmor8::stream {

// The serial alignments, numbered as the DAC's serial mode field numbers them.
enum ToneSerialMode : int { kToneI2s = 0, kToneLeftJustified = 1, kToneRightJustified = 2 };

struct ToneSettings {
    ToneTable table;
    ToneChannelSet channels = kAllToneChannelsSet;
    int serialMode = kToneI2s;
    int wordBits = 24;  // 24, 20 or 16
};

// The tone generator (user-interface thread) writes the settings and the stream's rate while
// the feeder thread reads them. Both do it under a hold: the generator while it changes
// anything, the feeder for each block it fills, so a block never mixes an old table with a
// new one or plays a table half rewritten.
class ToneSource {
public:
    class Hold {
    public:
        explicit Hold(ToneSource& source) : m_lock(source.m_mutex), m_settings(source.m_settings) {}
        ToneSettings& operator*() const { return m_settings; }
        ToneSettings* operator->() const { return &m_settings; }

    private:
        std::lock_guard<std::mutex> m_lock;
        ToneSettings& m_settings;
    };

private:
    std::mutex m_mutex;
    ToneSettings m_settings;
};

// The sample as the DAC's serial input wants it: I2S starts one bit period late, right
// justified puts the word's last bit in the half frame's last period, left justified sends
// it as it is. Zeros come in at the top.
std::int32_t AlignToneSample(std::int32_t sample, int serialMode, int wordBits);
// How far AlignToneSample shifts the sample right.
constexpr int AlignmentShift(int serialMode, int wordBits) {
    if (serialMode == kToneI2s)
        return 1;
    return serialMode == kToneRightJustified ? 32 - wordBits : 0;
}

class ToneFeeder final : public StreamFeeder {
public:
    // The rate is read from the state, under the source's hold.
    ToneFeeder(const StreamState& state, ToneSource& source) : m_state(state), m_source(source) {}

    // For the next stream, before it starts: how many frames it plays before it ends by
    // itself; none, and it plays until it is stopped.
    void LimitFrames(std::optional<std::int64_t> frames) { m_budget = FrameBudget(frames); }

    // More, until the frames it was limited to are in the ring: Last for that block.
    Fill FillBlock(StreamBlock block) override;
    // The tone has nothing to close.
    void Finish() override {}

private:
    std::int32_t NextEntry(const ToneTable& table);

    const StreamState& m_state;
    ToneSource& m_source;
    // The next table entry; it carries on through a rebuild of the table.
    int m_position = 0;
    FrameBudget m_budget;
};

}  // namespace velmor8::stream
