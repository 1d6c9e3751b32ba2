// Plays a measurement signal's plan, frame after frame. Every sample is the word's value at
// the top of the 32 bits, as the stream's other sources give theirs (the serial format's
// alignment comes after), on the plan's channels, and 0 on the others. A tone's phase is kept
// as a whole number of its step, so its frequency is exact however long it plays, and it
// starts at 0, where the cosine has its peak.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "stream/signal_plan.h"
#include "stream/stream_format.h"
#include "stream/tpdf_dither.h"

namespace velmor8::stream {

class SignalGenerator {
public:
    explicit SignalGenerator(const SignalPlan& plan);

    void Generate(std::span<Frame> frames);

private:
    struct Voice {
        double amplitude;
        std::int64_t phase;  // cycles x frames played so far, modulo `frames`
        std::int64_t cycles;
        std::int64_t frames;
        double cyclesPerPhase;  // 1 / frames
    };
    struct Output {
        std::size_t channel;
        std::vector<std::size_t> voices;
    };

    void GenerateTones(std::span<Frame> frames);
    void GenerateJTest(std::span<Frame> frames);
    void GenerateSilence(std::span<Frame> frames);
    // Rounds to the nearest step, keeps it within full scale, and puts it at the top.
    std::int32_t Word(double value) const;

    SignalKind m_kind;
    std::int64_t m_fullScale;
    int m_shift;  // 32 minus the word length
    bool m_dithered;
    TpdfDither m_dither;
    std::vector<Voice> m_voices;
    std::vector<Output> m_outputs;  // the channels that play, in order
    std::vector<double> m_values;   // each voice's value in the frame being made
    std::int64_t m_jTestPosition = 0;
    std::int32_t m_jTestHalf;  // the J-test's quarter-rate samples: plus and minus this
};

}  // namespace velmor8::stream
