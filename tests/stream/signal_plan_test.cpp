#include "stream/signal_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "stream/tone_table.h"

namespace velmor8::stream {
namespace {

constexpr std::int64_t kHertz = kMicrohertzPerHertz;

SignalRequest Tones(std::vector<SignalTone> tones, FrequencyRule rule = FrequencyRule::Exact,
                    double levelDb = 0.0) {
    SignalRequest request;
    request.tones = std::move(tones);
    request.frequencyRule = rule;
    request.levelDb = levelDb;
    return request;
}

TEST(SignalPlan, EachRulePlaysTheFrequencyItPromises) {
    // The table's rule plays what the window's table plays, at every rate, the doubled ones
    // included.
    for (const int rate : {44100, 48000, 96000, 192000}) {
        for (const int hertz : {20, 997, 1000, 19997}) {
            auto table = std::make_unique<ToneTable>();
            FillToneTable(*table, rate, hertz);
            const SignalPlan plan =
                PlanSignal(Tones({{hertz * kHertz}}, FrequencyRule::Table), rate, 24, 0xFF);
            EXPECT_EQ(plan.tones[0].playedHz, PlayedToneFrequency(*table, rate))
                << hertz << " Hz at " << rate;
        }
    }
    // Exact: the asked frequency as a fraction of the rate in lowest terms, to the microhertz.
    const SignalPlan exact = PlanSignal(Tones({{997'250'000}}), 44100, 24, 0xFF);
    EXPECT_EQ(exact.tones[0].step.cycles, 3989);  // 997.25 / 44100 = 3989 / 176400
    EXPECT_EQ(exact.tones[0].step.frames, 176400);
    EXPECT_DOUBLE_EQ(exact.tones[0].playedHz, 997.25);
    // Bins: the nearest whole number of cycles in the FFT's length, the half rounding up.
    struct BinCase {
        std::int64_t microhertz;
        int rate;
        std::int64_t bins;
        std::int64_t cycles;  // in `bins` frames
    };
    for (const BinCase& c : {BinCase{1000 * kHertz, 48000, 65536, 1365},  // 1365.33
                             BinCase{1000 * kHertz, 96000, 4096, 43},     // 42.67
                             BinCase{375 * kHertz, 48000, 1024, 8},       // 8.0 exactly
                             BinCase{1'031'250'000, 96000, 1024, 11}}) {  // 11.0
        SignalRequest request = Tones({{c.microhertz}}, FrequencyRule::Bins);
        request.bins = c.bins;
        const SignalPlan plan = PlanSignal(request, c.rate, 24, 0xFF);
        const ToneStep& step = plan.tones[0].step;
        EXPECT_EQ(step.cycles * (c.bins / step.frames), c.cycles) << c.microhertz;
        EXPECT_EQ(c.bins % step.frames, 0) << c.microhertz;
        EXPECT_DOUBLE_EQ(plan.tones[0].playedHz, static_cast<double>(c.rate) *
                                                     static_cast<double>(c.cycles) /
                                                     static_cast<double>(c.bins));
    }
}

TEST(SignalPlan, PeaksAreFullScaleTimesTheLevelRoundedAtTheWordLength) {
    struct Case {
        double levelDb;
        int wordBits;
        std::int64_t peak;
    };
    for (const Case& c : {Case{0.0, 24, 8388607}, Case{0.0, 20, 524287}, Case{0.0, 16, 32767},
                          Case{-6.02, 24, 4194593}, Case{-60.0, 16, 33}, Case{-100.0, 16, 0},
                          Case{-100.0, 24, 84}, Case{-140.0, 24, 1}, Case{-140.0, 20, 0}}) {
        const SignalPlan plan = PlanSignal(
            Tones({{1000 * kHertz}}, FrequencyRule::Exact, c.levelDb), 96000, c.wordBits, 0xFF);
        EXPECT_EQ(plan.tones[0].peak, c.peak) << c.levelDb << " dB at " << c.wordBits;
        // The amplitude itself stays unrounded, so that dither carries a tone below one step.
        EXPECT_DOUBLE_EQ(plan.tones[0].amplitude, static_cast<double>(FullScale(c.wordBits)) *
                                                      std::pow(10.0, c.levelDb / 20));
    }
}

TEST(SignalPlan, TwinToneShortcutsAddUpToFullScale) {
    for (const char* name : {"smpte", "ccif"}) {
        SignalRequest request = Tones(*NamedTwinTones(name));
        EXPECT_EQ(SignalProblem(request, 44100, 0xFF), "") << name;
        const SignalPlan plan = PlanSignal(request, 44100, 24, 0xFF);
        ASSERT_EQ(plan.tones.size(), 2u);
        EXPECT_NEAR(plan.tones[0].amplitude + plan.tones[1].amplitude, 8388607.0, 1e-6) << name;
    }
    const SignalPlan smpte = PlanSignal(Tones(*NamedTwinTones("smpte")), 44100, 24, 0xFF);
    EXPECT_EQ(smpte.tones[0].playedHz, 60.0);
    EXPECT_EQ(smpte.tones[1].playedHz, 7000.0);
    EXPECT_NEAR(smpte.tones[0].amplitude / smpte.tones[1].amplitude, 4.0, 1e-12);
    EXPECT_FALSE(NamedTwinTones("dim"));
}

TEST(SignalPlan, TheJTestIsAQuarterOfTheRateAtHalfFullScale) {
    SignalRequest request;
    request.kind = SignalKind::JTest;
    for (const int bits : {16, 20, 24}) {
        const SignalPlan plan = PlanSignal(request, 48000, bits, 0x03);
        ASSERT_EQ(plan.tones.size(), 1u);
        EXPECT_EQ(plan.tones[0].playedHz, 12000.0);
        EXPECT_EQ(plan.tones[0].peak, std::int64_t{1} << (bits - 2));
        EXPECT_EQ(plan.tones[0].channels, 0x03);
        EXPECT_NEAR(plan.levelDb, -3.01, 0.01);
    }
}

TEST(SignalPlan, ProblemsAreFoundBeforeAnythingPlays) {
    struct Case {
        const char* what;
        SignalRequest request;
        int rate;
        ToneChannelSet channels;
        const char* problem;  // part of the message; empty: none
    };
    SignalRequest jTestDithered;
    jTestDithered.kind = SignalKind::JTest;
    jTestDithered.dither = SignalDither::Tpdf;
    SignalRequest silence;
    silence.kind = SignalKind::Silence;
    silence.dither = SignalDither::Tpdf;
    const Case cases[] = {
        {"half the rate", Tones({{22050 * kHertz}}), 44100, 0xFF, ""},
        {"above half the rate", Tones({{22050 * kHertz + 1}}), 44100, 0xFF, "half the rate"},
        {"below 20 Hz", Tones({{19'999'999}}), 96000, 0xFF, "outside 20 Hz"},
        {"a fraction by the table", Tones({{997'500'000}}, FrequencyRule::Table), 96000, 0xFF,
         "a fraction of a hertz"},
        {"a fraction exactly", Tones({{997'500'000}}), 96000, 0xFF, ""},
        {"-140 dB", Tones({{1000 * kHertz}}, FrequencyRule::Exact, -140.0), 96000, 0xFF, ""},
        {"below -140 dB", Tones({{1000 * kHertz}}, FrequencyRule::Exact, -140.5), 96000, 0xFF,
         "levels go from 0 down to -140"},
        {"above 0 dB", Tones({{1000 * kHertz, 0.5}}), 96000, 0xFF, "levels go from 0"},
        {"two tones at full scale", Tones({{1000 * kHertz}, {1500 * kHertz}}), 96000, 0xFF,
         "add up to a peak of +6.02 dBFS"},
        {"two at -6.02 dB", Tones({{1000 * kHertz, -6.03}, {1500 * kHertz, -6.03}}), 96000, 0xFF,
         ""},
        {"one each on two channels", Tones({{1000 * kHertz, 0, 0x01}, {1500 * kHertz, 0, 0x02}}),
         96000, 0x03, ""},
        {"a tone off the signal's channels", Tones({{1000 * kHertz, 0, 0x04}}), 96000, 0x03,
         "a channel the signal does not play on"},
        {"no channel", Tones({{1000 * kHertz}}), 96000, 0x00, "no channel"},
        {"no tone", Tones({}), 96000, 0xFF, "at least one tone"},
        {"a J-test with dither", jTestDithered, 96000, 0xFF, "without dither"},
        {"dithered silence", silence, 96000, 0xFF, ""},
    };
    for (const Case& c : cases) {
        const std::string problem = SignalProblem(c.request, c.rate, c.channels);
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.what;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
    // Bins: too few or too many, and a frequency that rounds to no cycle or to half the rate.
    const auto binned = [](std::int64_t microhertz, std::int64_t bins, int rate) {
        SignalRequest request = Tones({{microhertz}}, FrequencyRule::Bins);
        request.bins = bins;
        return SignalProblem(request, rate, 0xFF);
    };
    EXPECT_EQ(binned(12000 * kHertz, kFewestBins, 48000), "");
    EXPECT_NE(binned(1000 * kHertz, kFewestBins - 1, 48000), "");
    EXPECT_NE(binned(1000 * kHertz, kMostBins + 1, 48000), "");
    EXPECT_NE(binned(20 * kHertz, 1024, 192000).find("no whole number of cycles"),
              std::string::npos);
    EXPECT_EQ(binned(96000 * kHertz, 1024, 192000), "");  // exactly half the rate
}

}  // namespace
}  // namespace velmor8::stream
