// The measurement signals' side of a stream: SignalFeeder plays a signal's plan into the ring,
// one computed frame per frame at every rate, aligned for the serial format, for a number of
// frames or until the stream is stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "stream/frame_budget.h"
#include "stream/signal_generator.h"
#include "stream/stream_feeder.h"

namespace velmor8::stream {

class SignalFeeder final : public StreamFeeder {
public:
    SignalFeeder(const SignalPlan& plan, int serialMode, std::optional<std::int64_t> frames);

    // More while the budget lasts; Last for the block in which it runs out.
    Fill FillBlock(StreamBlock block) override;
    void Finish() override {}

private:
    int m_sampleRate;
    // The serial format's alignment as a shift right, zeros coming in at the top.
    int m_alignShift;
    SignalGenerator m_generator;
    FrameBudget m_budget;
    std::vector<Frame> m_frames;  // one block's, made before they are encoded
};

}  // namespace velmor8::stream
