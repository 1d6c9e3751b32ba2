#include "stream/signal_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace velmor8::stream {
namespace {

constexpr std::int64_t kHertz = kMicrohertzPerHertz;

SignalPlan TonePlan(std::vector<SignalTone> tones, int rate, int bits, double levelDb = 0.0,
                    SignalDither dither = SignalDither::None, ToneChannelSet channels = 0xFF) {
    SignalRequest request;
    request.tones = std::move(tones);
    request.frequencyRule = FrequencyRule::Exact;
    request.levelDb = levelDb;
    request.dither = dither;
    request.seed = 1234;
    return PlanSignal(request, rate, bits, channels);
}

SignalPlan KindPlan(SignalKind kind, int bits, SignalDither dither = SignalDither::None,
                    std::uint64_t seed = 1) {
    SignalRequest request;
    request.kind = kind;
    request.dither = dither;
    request.seed = seed;
    return PlanSignal(request, 96000, bits, 0xFF);
}

std::vector<Frame> Play(const SignalPlan& plan, std::size_t frames) {
    SignalGenerator generator(plan);
    std::vector<Frame> played(frames);
    // In pieces of odd sizes, as blocks at the different rates ask for them.
    for (std::size_t at = 0; at < frames;) {
        const std::size_t piece = std::min<std::size_t>(frames - at, 191);
        generator.Generate(std::span(played).subspan(at, piece));
        at += piece;
    }
    return played;
}

// The word in the sample's top bits, back as a number of steps.
std::int64_t Steps(std::int32_t sample, int bits) {
    return sample >> (32 - bits);
}

TEST(SignalGenerator, ATonesSamplesAreItsCosineRoundedForAsLongAsItPlays) {
    // 997.3 Hz at 44.1 kHz repeats only after 441,000 frames: two million frames play the
    // rotation between anchors through every phase the tone has.
    const SignalPlan plan = TonePlan({{997'300'000}}, 44100, 24, -0.5);
    const std::vector<Frame> played = Play(plan, 2'000'000);
    const ToneStep step = plan.tones[0].step;
    const double amplitude = plan.tones[0].amplitude;
    std::int64_t phase = 0;
    std::size_t nearHalf = 0;
    for (std::size_t n = 0; n < played.size(); ++n) {
        const double exact =
            amplitude * std::cos(2.0 * std::numbers::pi * static_cast<double>(phase) /
                                 static_cast<double>(step.frames));
        phase = (phase + step.cycles) % step.frames;
        const double fraction = exact - std::floor(exact);
        // Where the exact value lies within a hair of a half either rounding is right.
        if (std::abs(fraction - 0.5) < 1e-6) {
            ++nearHalf;
            continue;
        }
        ASSERT_EQ(Steps(played[n][0], 24), std::llround(exact)) << "frame " << n;
        ASSERT_EQ(played[n][7], played[n][0]) << "frame " << n;
    }
    EXPECT_LT(nearHalf, 100u);
}

TEST(SignalGenerator, ThePeakIsTheRoundedAmplitudeAtEveryLevelAndWordLength) {
    for (const int bits : {16, 20, 24}) {
        for (const double level : {0.0, -0.1, -3.0, -20.0, -60.0, -100.0, -120.0, -140.0}) {
            const SignalPlan plan = TonePlan({{1000 * kHertz}}, 48000, bits, level);
            std::int64_t highest = 0, lowest = 0;
            for (const Frame& frame : Play(plan, 48000)) {
                highest = std::max(highest, Steps(frame[0], bits));
                lowest = std::min(lowest, Steps(frame[0], bits));
            }
            EXPECT_EQ(highest, plan.tones[0].peak) << level << " dB, " << bits << " bits";
            EXPECT_EQ(lowest, -plan.tones[0].peak) << level << " dB, " << bits << " bits";
        }
    }
}

TEST(SignalGenerator, TonesSharingAChannelAddUpAndOthersStayApart) {
    // Channel 1 the twin tones, channel 2 a tone of its own, channel 3 nothing.
    const SignalPlan plan = TonePlan(
        {{1000 * kHertz, -6.03, 0x01}, {1500 * kHertz, -6.03, 0x01}, {3000 * kHertz, -20, 0x02}},
        96000, 24, 0.0, SignalDither::None, 0x03);
    const std::vector<Frame> played = Play(plan, 960);
    for (std::size_t n = 0; n < played.size(); ++n) {
        const double t = static_cast<double>(n) / 96000.0;
        const auto cosine = [&](double hertz) {
            return std::cos(2 * std::numbers::pi * hertz * t);
        };
        const double twin = plan.tones[0].amplitude * (cosine(1000) + cosine(1500));
        EXPECT_NEAR(static_cast<double>(Steps(played[n][0], 24)), twin, 0.5 + 1e-6) << n;
        EXPECT_NEAR(static_cast<double>(Steps(played[n][1], 24)),
                    plan.tones[2].amplitude * cosine(3000), 0.5 + 1e-6)
            << n;
        EXPECT_EQ(played[n][2], 0) << n;
    }
}

TEST(SignalGenerator, TheJTestsWordsAtEachLength) {
    for (const int bits : {16, 20, 24}) {
        const std::vector<Frame> played = Play(KindPlan(SignalKind::JTest, bits), 3 * 192);
        const std::int64_t half = std::int64_t{1} << (bits - 2);
        for (std::size_t n = 0; n < played.size(); ++n) {
            const std::int64_t tone = n % 4 < 2 ? half : -half;
            const std::int64_t toggle = n % 192 < 96 ? 0 : 1;
            ASSERT_EQ(Steps(played[n][3], bits), tone - toggle) << bits << " bits, frame " << n;
            // Only the word's bits: nothing below it.
            ASSERT_EQ(static_cast<std::uint32_t>(played[n][3]) & ((1u << (32 - bits)) - 1), 0u);
        }
        // 16 bits: 0x4000 and 0xC000, then 0x3FFF and 0xBFFF, every bit changing.
        if (bits == 16) {
            EXPECT_EQ(static_cast<std::uint32_t>(played[0][0]) >> 16, 0x4000u);
            EXPECT_EQ(static_cast<std::uint32_t>(played[2][0]) >> 16, 0xC000u);
            EXPECT_EQ(static_cast<std::uint32_t>(played[96][0]) >> 16, 0x3FFFu);
            EXPECT_EQ(static_cast<std::uint32_t>(played[98][0]) >> 16, 0xBFFFu);
        }
    }
}

TEST(SignalGenerator, DitheredSilenceIsTriangularOfTwoStepsAndTheSameForTheSameSeed) {
    constexpr std::size_t kFrames = 200'000;
    const std::vector<Frame> played =
        Play(KindPlan(SignalKind::Silence, 24, SignalDither::Tpdf, 99), kFrames);
    // Rounding a triangle over -1 to 1 gives -1, 0 and 1 with chances 1/8, 3/4 and 1/8.
    std::map<std::int64_t, double> share;
    double sum = 0.0;
    double crossed = 0.0;  // channel 1 against channel 2
    for (const Frame& frame : played) {
        for (const std::int32_t sample : frame) {
            share[Steps(sample, 24)] += 1.0 / (8.0 * kFrames);
            sum += static_cast<double>(Steps(sample, 24));
        }
        crossed += static_cast<double>(Steps(frame[0], 24) * Steps(frame[1], 24));
    }
    ASSERT_EQ(share.size(), 3u);
    EXPECT_NEAR(share[-1], 0.125, 0.002);
    EXPECT_NEAR(share[0], 0.75, 0.002);
    EXPECT_NEAR(share[1], 0.125, 0.002);
    EXPECT_NEAR(sum / (8.0 * kFrames), 0.0, 0.002);
    // Each channel has dither of its own: no correlation between them.
    EXPECT_NEAR(crossed / kFrames / 0.25, 0.0, 0.02);

    EXPECT_EQ(Play(KindPlan(SignalKind::Silence, 16, SignalDither::Tpdf, 99), 1000),
              Play(KindPlan(SignalKind::Silence, 16, SignalDither::Tpdf, 99), 1000));
    EXPECT_NE(Play(KindPlan(SignalKind::Silence, 16, SignalDither::Tpdf, 99), 1000),
              Play(KindPlan(SignalKind::Silence, 16, SignalDither::Tpdf, 100), 1000));
    // Without dither, digital silence.
    for (const Frame& frame : Play(KindPlan(SignalKind::Silence, 16), 1000))
        ASSERT_EQ(frame, Frame{});
}

TEST(SignalGenerator, DitherCarriesATonesFractionOfAStepAndOnlyThat) {
    // A tone of a third of a step at 16 bits rounds to nothing without dither; with it the
    // error against the exact value has mean 0 and the power of the triangle (1/6) and the
    // rounding (1/12) together, and the tone survives in the average.
    const SignalPlan quiet = TonePlan({{1000 * kHertz}}, 96000, 16, -100.0);
    for (const Frame& frame : Play(quiet, 9600))
        ASSERT_EQ(frame, Frame{});
    const SignalPlan dithered =
        TonePlan({{1000 * kHertz}}, 96000, 16, -100.0, SignalDither::Tpdf, 0x01);
    const std::vector<Frame> played = Play(dithered, 960'000);
    const double amplitude = dithered.tones[0].amplitude;
    double error = 0.0, power = 0.0, inPhase = 0.0;
    for (std::size_t n = 0; n < played.size(); ++n) {
        const double cosine = std::cos(2 * std::numbers::pi * static_cast<double>(n % 96) / 96.0);
        const double e = static_cast<double>(Steps(played[n][0], 16)) - amplitude * cosine;
        ASSERT_LT(std::abs(e), 1.5 + 1e-9) << n;
        error += e;
        power += e * e;
        inPhase += static_cast<double>(Steps(played[n][0], 16)) * cosine;
    }
    const double count = static_cast<double>(played.size());
    EXPECT_NEAR(error / count, 0.0, 0.003);
    EXPECT_NEAR(power / count, 0.25, 0.003);
    EXPECT_NEAR(2.0 * inPhase / count, amplitude, 0.003);
}

}  // namespace
}  // namespace velmor8::stream
