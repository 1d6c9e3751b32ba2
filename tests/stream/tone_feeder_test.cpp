#include "stream/tone_feeder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "tests/stream/reference_codec.h"

namespace velmor8::stream {
namespace {

using testing::ReferenceBitPeriod;
using testing::ReferenceDecode;

// A negative entry, so that bit 31 is set, with a low bit set too.
constexpr std::int32_t kNegative = -kTonePeak;  // 0x80000002
constexpr std::int32_t kPositive = 0x40000001;

// A feeder over a table of the given entries, at a rate, in a serial format.
struct ToneBench {
    ToneBench(int rate, std::initializer_list<std::int32_t> entries, int serialMode = kToneI2s,
              int wordBits = 24, ToneChannelSet channels = kAllToneChannelsSet) {
        state.StreamSampleRate.Store(rate);
        const ToneSource::Hold settings(*source);
        std::copy(entries.begin(), entries.end(), settings->table.entries.begin());
        settings->table.length = static_cast<int>(entries.size());
        settings->serialMode = serialMode;
        settings->wordBits = wordBits;
        settings->channels = channels;
    }

    std::vector<std::uint8_t> FillOne() {
        std::vector<std::uint8_t> block(kStreamBlockBytes);
        EXPECT_EQ(feeder.FillBlock(StreamBlock(block)), StreamFeeder::Fill::More);
        return block;
    }

    StreamState state;
    std::unique_ptr<ToneSource> source = std::make_unique<ToneSource>();
    ToneFeeder feeder{state, *source};
};

Frame FrameAt(const std::vector<std::uint8_t>& block, int rate, std::size_t index) {
    const std::size_t size = FrameBytes(rate);
    return ReferenceDecode(std::span(block).subspan(index * size, size), rate);
}

// Line 0 over one half frame: S1 while word select is low, S0 while it is high.
std::vector<int> LineZero(const std::vector<std::uint8_t>& block, bool evenHalf) {
    std::vector<int> bits;
    for (int period = 0; period < 32; ++period) {
        const std::uint8_t byte = block[static_cast<std::size_t>(period + (evenHalf ? 32 : 0))];
        EXPECT_EQ((byte & 0x80) != 0, evenHalf);
        bits.push_back(byte & 1);
    }
    return bits;
}

std::vector<int> Bits(std::uint32_t word, int count) {
    std::vector<int> bits;
    for (int k = 31; k > 31 - count; --k)
        bits.push_back(static_cast<int>((word >> k) & 1));
    return bits;
}

TEST(ToneFeeder, AlignsEachSampleForTheSerialFormat) {
    // I2S: one bit period of 0 first, then the sample from its bit 31.
    {
        ToneBench bench(96000, {kNegative}, kToneI2s);
        const auto block = bench.FillOne();
        for (bool evenHalf : {false, true}) {
            std::vector<int> expected{0};
            const std::vector<int> sample = Bits(static_cast<std::uint32_t>(kNegative), 31);
            expected.insert(expected.end(), sample.begin(), sample.end());
            EXPECT_EQ(LineZero(block, evenHalf), expected);
        }
    }
    // Right justified, 16 bits: 16 periods of 0, then the sample's top 16 bits.
    {
        ToneBench bench(96000, {kNegative}, kToneRightJustified, 16);
        const auto block = bench.FillOne();
        std::vector<int> expected(16, 0);
        const std::vector<int> top = Bits(static_cast<std::uint32_t>(kNegative), 16);
        expected.insert(expected.end(), top.begin(), top.end());
        EXPECT_EQ(LineZero(block, false), expected);
        EXPECT_EQ(LineZero(block, true), expected);
    }
    // Right justified, 20 and 24 bits; left justified as it is.
    const struct {
        int mode;
        int bits;
        std::uint32_t sent;
    } cases[] = {
        {kToneRightJustified, 20, 0x80000002u >> 12},
        {kToneRightJustified, 24, 0x80000002u >> 8},
        {kToneLeftJustified, 24, 0x80000002u},
        {kToneLeftJustified, 16, 0x80000002u},
    };
    for (const auto& c : cases) {
        ToneBench bench(192000, {kNegative}, c.mode, c.bits);
        const Frame frame = FrameAt(bench.FillOne(), 192000, 0);
        for (std::int32_t sample : frame)
            EXPECT_EQ(static_cast<std::uint32_t>(sample), c.sent) << c.mode << " " << c.bits;
    }
}

TEST(ToneFeeder, PlaysOnTheChannelsOfItsSetOnly) {
    // One channel and all eight, as the picker chooses, and a set of several.
    for (ToneChannelSet channels : {ToneChannelSetOf(0), ToneChannelSetOf(5), ToneChannelSetOf(7),
                                    kAllToneChannelsSet, ToneChannelSet{0b00001100}}) {
        ToneBench bench(96000, {kPositive}, kToneLeftJustified, 24, channels);
        const Frame frame = FrameAt(bench.FillOne(), 96000, 0);
        for (int s = 0; s < kFrameSamples; ++s) {
            const bool sounds = (channels >> s & 1) != 0;
            EXPECT_EQ(frame[static_cast<std::size_t>(s)], sounds ? kPositive : 0)
                << "channels " << int{channels} << ", sample " << s;
        }
    }
}

TEST(ToneFeeder, TakesOneEntryPerFrameAboveFortyEightKilohertzAndGoesRoundTheTable) {
    ToneBench bench(96000, {kPositive, kNegative, 0}, kToneLeftJustified);
    const auto block = bench.FillOne();
    const std::int32_t expected[] = {kPositive, kNegative, 0};
    for (std::size_t f = 0; f < FramesPerBlock(96000); ++f)
        ASSERT_EQ(FrameAt(block, 96000, f)[0], expected[f % 3]) << f;
    // The next block carries on where this one ended: 384 frames is 0 modulo 3.
    EXPECT_EQ(FrameAt(bench.FillOne(), 96000, 0)[1], kPositive);
}

TEST(ToneFeeder, AtFortyEightKilohertzTheFirstByteOfAFrameCarriesAnEntryOfItsOwn) {
    ToneBench bench(48000, {kNegative, kPositive, kPositive, kNegative}, kToneLeftJustified);
    const auto block = bench.FillOne();
    // Frame 0: byte 0 from the negative entry's bit 31 on all four lines, the other 127
    // bytes from the positive entry that follows.
    EXPECT_EQ(block[0], 0x0F);
    EXPECT_EQ(block[1], 0x00);
    for (int period = 0; period < 64; ++period) {
        Frame positive;
        positive.fill(kPositive);
        const std::uint8_t expected = ReferenceBitPeriod(positive, period);
        for (int copy = 0; copy < 2; ++copy) {
            const auto at = static_cast<std::size_t>(2 * period + copy);
            if (at > 0) {
                ASSERT_EQ(block[at], expected) << at;
            }
        }
    }
    // Frame 1: entries 2 and 3; the decoded sample is the second.
    EXPECT_EQ(block[128], 0x00);
    EXPECT_EQ(FrameAt(block, 48000, 1)[0], kNegative);
    EXPECT_EQ(FramesPerBlock(48000), 192u);
}

TEST(ToneFeeder, ATableRebuiltShorterStartsAgainFromItsFirstEntry) {
    // 384 frames go round a table of 5 entries to position 4 (384 = 5 x 76 + 4).
    ToneBench bench(96000, {1, 2, 3, 4, 5 << 8}, kToneLeftJustified);
    bench.FillOne();
    {
        const ToneSource::Hold settings(*bench.source);
        settings->table.entries[0] = 7 << 8;
        settings->table.entries[1] = 8 << 8;
        settings->table.length = 2;
    }
    // Not entry 4 of the old table, which lies past the new end.
    const auto block = bench.FillOne();
    EXPECT_EQ(FrameAt(block, 96000, 0)[0], 7 << 8);
    EXPECT_EQ(FrameAt(block, 96000, 1)[0], 8 << 8);
}

TEST(ToneFeeder, ALimitedToneEndsAfterItsFramesWithTheRestOfTheBlockSilent) {
    // Within the first block, on its last frame, and some way into a later one; at 48 kHz the
    // frames keep their two entries each.
    for (const int rate : {48000, 96000}) {
        const std::size_t perBlock = FramesPerBlock(rate);
        for (const std::size_t limit : {std::size_t{1}, perBlock, 2 * perBlock + 5}) {
            SCOPED_TRACE(::testing::Message() << limit << " frames at " << rate);
            ToneBench limited(rate, {kPositive, kNegative, 3 << 8}, kToneLeftJustified);
            ToneBench endless(rate, {kPositive, kNegative, 3 << 8}, kToneLeftJustified);
            limited.feeder.LimitFrames(static_cast<std::int64_t>(limit));
            std::size_t frames = 0;
            for (StreamFeeder::Fill fill = StreamFeeder::Fill::More;
                 fill == StreamFeeder::Fill::More;) {
                std::vector<std::uint8_t> block(kStreamBlockBytes);
                fill = limited.feeder.FillBlock(StreamBlock(block));
                const std::vector<std::uint8_t> expected = endless.FillOne();
                const bool last = frames + perBlock >= limit;
                ASSERT_EQ(fill, last ? StreamFeeder::Fill::Last : StreamFeeder::Fill::More);
                for (std::size_t f = 0; f < perBlock; ++f, ++frames) {
                    const std::size_t size = FrameBytes(rate);
                    const auto bytes = std::span(block).subspan(f * size, size);
                    if (frames < limit) {
                        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(),
                                               expected.begin() + static_cast<long>(f * size)))
                            << f;
                    } else {
                        ASSERT_EQ(ReferenceDecode(bytes, rate), Frame{}) << f;
                    }
                }
            }
            EXPECT_GE(frames, limit);
        }
    }
}

}  // namespace
}  // namespace velmor8::stream
