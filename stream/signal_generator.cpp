#include "stream/signal_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmor8::stream {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

SignalGenerator::SignalGenerator(const SignalPlan& plan)
    : m_kind(plan.kind),
      m_fullScale(FullScale(plan.wordBits)),
      m_shift(32 - plan.wordBits),
      m_dithered(plan.dither == SignalDither::Tpdf),
      m_dither(plan.seed),
      m_jTestHalf(static_cast<std::int32_t>(std::int64_t{1} << (plan.wordBits - 2))) {
    for (const PlannedTone& tone : plan.tones) {
        const double step =
            kTwoPi * static_cast<double>(tone.step.cycles) / static_cast<double>(tone.step.frames);
        m_voices.push_back({tone.amplitude, 0, tone.step.cycles, tone.step.frames, std::cos(step),
                            std::sin(step), 1.0, 0.0});
    }
    m_values.resize(m_voices.size());
    for (std::size_t k = 0; k < kFrameSamples; ++k) {
        if ((plan.channels >> k & 1) == 0)
            continue;
        Output output{k, {}};
        for (std::size_t v = 0; v < plan.tones.size(); ++v) {
            if ((plan.tones[v].channels >> k & 1) != 0)
                output.voices.push_back(v);
        }
        m_outputs.push_back(std::move(output));
    }
}

void SignalGenerator::Generate(std::span<Frame> frames) {
    switch (m_kind) {
        case SignalKind::Tones:
            return GenerateTones(frames);
        case SignalKind::JTest:
            return GenerateJTest(frames);
        case SignalKind::Silence:
            return GenerateSilence(frames);
    }
}

std::int32_t SignalGenerator::Word(double value) const {
    // Adding and taking away 1.5 x 2^52 leaves the double rounded to the nearest whole number
    // (a half to the even one) without a call into the maths library; the value is far below
    // 2^51 at any word length.
    constexpr double kRounder = 0x1.8p52;
    const auto rounded = static_cast<std::int64_t>((value + kRounder) - kRounder);
    const std::int64_t step = std::clamp<std::int64_t>(rounded, -m_fullScale, m_fullScale);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(step) << m_shift);
}

void SignalGenerator::Anchor(Voice& voice) {
    const double angle =
        kTwoPi * static_cast<double>(voice.phase) / static_cast<double>(voice.frames);
    voice.cos = std::cos(angle);
    voice.sin = std::sin(angle);
}

void SignalGenerator::GenerateTones(std::span<Frame> frames) {
    for (Frame& frame : frames) {
        frame = Frame{};
        const bool anchor = m_sinceAnchor == 0;
        for (std::size_t v = 0; v < m_voices.size(); ++v) {
            Voice& voice = m_voices[v];
            if (anchor)
                Anchor(voice);
            // Within full scale even where the rotation's error would take it a hair beyond.
            m_values[v] = voice.amplitude * std::clamp(voice.cos, -1.0, 1.0);
            const double cos = voice.cos * voice.stepCos - voice.sin * voice.stepSin;
            voice.sin = voice.sin * voice.stepCos + voice.cos * voice.stepSin;
            voice.cos = cos;
            voice.phase += voice.cycles;
            if (voice.phase >= voice.frames)
                voice.phase -= voice.frames;
        }
        if (++m_sinceAnchor == kAnchorFrames)
            m_sinceAnchor = 0;
        for (const Output& output : m_outputs) {
            double value = 0.0;
            for (const std::size_t v : output.voices)
                value += m_values[v];
            if (m_dithered)
                value += m_dither.Next();
            frame[output.channel] = Word(value);
        }
    }
}

void SignalGenerator::GenerateJTest(std::span<Frame> frames) {
    for (Frame& frame : frames) {
        frame = Frame{};
        std::int32_t step =
            m_jTestPosition % kJTestTonePeriod < kJTestTonePeriod / 2 ? m_jTestHalf : -m_jTestHalf;
        if (m_jTestPosition >= kJTestTogglePeriod / 2)
            step -= 1;
        const auto word = static_cast<std::int32_t>(static_cast<std::uint32_t>(step) << m_shift);
        for (const Output& output : m_outputs)
            frame[output.channel] = word;
        if (++m_jTestPosition == kJTestTogglePeriod)
            m_jTestPosition = 0;
    }
}

void SignalGenerator::GenerateSilence(std::span<Frame> frames) {
    for (Frame& frame : frames) {
        frame = Frame{};
        if (!m_dithered)
            continue;
        for (const Output& output : m_outputs)
            frame[output.channel] = Word(m_dither.Next());
    }
}

}  // namespace velmor8::stream
