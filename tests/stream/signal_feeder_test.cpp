#include "stream/signal_feeder.h"

#include <gtest/gtest.h>

#include <vector>

#include "stream/tone_feeder.h"
#include "tests/stream/reference_codec.h"

namespace velmor8::stream {
namespace {

using testing::ReferenceDecode;

SignalPlan ExactTone(int rate, int bits) {
    SignalRequest request;
    request.tones = {{997 * kMicrohertzPerHertz, -1.0, 0}};
    request.frequencyRule = FrequencyRule::Exact;
    request.dither = SignalDither::Tpdf;
    request.seed = 5;
    return PlanSignal(request, rate, bits, 0b10100101);
}

// Every frame the feeder puts into blocks until it says the last one is full.
std::vector<Frame> FeedToTheEnd(SignalFeeder& feeder, int rate, std::size_t& blocks) {
    std::vector<Frame> frames;
    blocks = 0;
    for (StreamFeeder::Fill fill = StreamFeeder::Fill::More; fill == StreamFeeder::Fill::More;) {
        std::vector<std::uint8_t> block(kStreamBlockBytes);
        fill = feeder.FillBlock(StreamBlock(block));
        ++blocks;
        const std::size_t size = FrameBytes(rate);
        for (std::size_t f = 0; f < FramesPerBlock(rate); ++f)
            frames.push_back(ReferenceDecode(std::span(block).subspan(f * size, size), rate));
    }
    return frames;
}

TEST(SignalFeeder, PlaysTheGeneratorsFramesAlignedForTheFormatThenSilenceAfterItsBudget) {
    struct Case {
        int rate;
        int mode;
        int bits;
        std::int64_t frames;
    };
    const Case cases[] = {
        {44100, kToneI2s, 24, 1},  // one frame, in a block of 192 at two bytes a bit period
        {48000, kToneRightJustified, 16, 192},
        {96000, kToneLeftJustified, 20, 1000},
        {192000, kToneRightJustified, 24, 384 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames at " << c.rate);
        const SignalPlan plan = ExactTone(c.rate, c.bits);
        SignalFeeder feeder(plan, c.mode, c.frames);
        std::size_t blocks = 0;
        const std::vector<Frame> fed = FeedToTheEnd(feeder, c.rate, blocks);
        const auto perBlock = static_cast<std::int64_t>(FramesPerBlock(c.rate));
        EXPECT_EQ(static_cast<std::int64_t>(blocks), (c.frames + perBlock - 1) / perBlock);

        SignalGenerator generator(plan);
        std::vector<Frame> words(static_cast<std::size_t>(c.frames));
        generator.Generate(words);
        for (std::size_t f = 0; f < fed.size(); ++f) {
            Frame expected{};
            if (f < words.size()) {
                for (std::size_t k = 0; k < kFrameSamples; ++k)
                    expected[k] = AlignToneSample(words[f][k], c.mode, c.bits);
            }
            ASSERT_EQ(fed[f], expected) << "frame " << f;
        }
    }
}

TEST(SignalFeeder, WithoutABudgetEveryBlockIsFullAndMoreFollow) {
    const SignalPlan plan = ExactTone(96000, 24);
    SignalFeeder feeder(plan, kToneLeftJustified, std::nullopt);
    std::vector<std::uint8_t> block(kStreamBlockBytes);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(feeder.FillBlock(StreamBlock(block)), StreamFeeder::Fill::More);
    // Frame 0 of block 100 is frame 38,400 of the tone.
    SignalGenerator generator(plan);
    std::vector<Frame> words(100 * FramesPerBlock(96000) + 1);
    generator.Generate(words);
    feeder.FillBlock(StreamBlock(block));
    EXPECT_EQ(ReferenceDecode(std::span(block).first(64), 96000), words.back());
}

}  // namespace
}  // namespace velmor8::stream
