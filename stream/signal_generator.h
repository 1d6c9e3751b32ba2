// Plays a measurement signal's plan, frame after frame. Every sample is the word's value at
// the top of the 32 bits, as the stream's other sources give theirs (the serial format's
// alignment comes after), on the plan's channels, and 0 on the others.
//
// A tone's phase is kept as a whole number of its step, so its frequency is exact however
// long it plays, and it starts at 0, where the cosine has its peak. The cosine is computed
// from that phase every kAnchorFrames frames and turned on by the step's rotation in between:
// a cosine for every frame and channel would take most of the time a 192 kHz stream leaves,
// and the rotation's error (a few parts in 10^15 by the next anchor) stays a million times
// below the last bit of a 24-bit word.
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
    static constexpr int kAnchorFrames = 64;

    struct Voice {
        double amplitude;
        std::int64_t phase;  // cycles x frames played so far, modulo `frames`
        std::int64_t cycles;
        std::int64_t frames;
        double stepCos;  // the rotation by one frame's step
        double stepSin;
        double cos;  // at the phase
        double sin;
    };
    struct Output {
        std::size_t channel;
        std::vector<std::size_t> voices;
    };

    // The cosine and sine at the voice's phase, from the phase itself.
    static void Anchor(Voice& voice);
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
    int m_sinceAnchor = 0;
    std::int64_t m_jTestPosition = 0;
    std::int32_t m_jTestHalf;  // the J-test's quarter-rate samples: plus and minus this
};

}  // namespace velmor8::stream
