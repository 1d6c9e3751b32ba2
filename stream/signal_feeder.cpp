#include "stream/signal_feeder.h"

#include "stream/tone_feeder.h"

namespace velmor8::stream {

SignalFeeder::SignalFeeder(const SignalPlan& plan, int serialMode,
                           std::optional<std::int64_t> frames)
    : m_sampleRate(plan.sampleRate),
      m_alignShift(AlignmentShift(serialMode, plan.wordBits)),
      m_generator(plan),
      m_budget(frames),
      m_frames(FramesPerBlock(plan.sampleRate)) {}

StreamFeeder::Fill SignalFeeder::FillBlock(StreamBlock block) {
    const std::span<Frame> frames = std::span(m_frames).first(m_budget.Take(m_frames.size()));
    m_generator.Generate(frames);
    std::span<std::uint8_t> rest(block);
    for (Frame& frame : frames) {
        for (std::int32_t& sample : frame)
            sample = static_cast<std::int32_t>(static_cast<std::uint32_t>(sample) >> m_alignShift);
        rest = EncodeFrame(frame, m_sampleRate, rest);
    }
    FillWithSilentFrames(rest, m_sampleRate);
    return m_budget.Spent() ? Fill::Last : Fill::More;
}

}  // namespace velmor8::stream
