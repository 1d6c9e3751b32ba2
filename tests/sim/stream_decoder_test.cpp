#include "sim/stream_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

#include "tests/sim/stream_encoding.h"

namespace velmor8::sim {
namespace {

using testing::Encode;
using testing::RandomFrames;
using testing::StreamBytes;

constexpr std::int32_t kMinSample = std::numeric_limits<std::int32_t>::min();

std::vector<Frame> DecodeAll(const StreamBytes& bytes, int bytesPerPeriod,
                             DecoderCounts* counts = nullptr) {
    StreamDecoder decoder(bytesPerPeriod);
    std::vector<Frame> frames;
    decoder.Decode(bytes, frames);
    if (counts)
        *counts = decoder.Counts();
    return frames;
}

// Each bit period written out by hand, then every byte doubled for the narrow rates.
StreamBytes Doubled(const StreamBytes& periods) {
    StreamBytes out;
    for (const std::uint8_t byte : periods)
        out.insert(out.end(), 2, byte);
    return out;
}

TEST(StreamDecoder, HandMadeFramesAtBothWidths) {
    struct Case {
        const char* name;
        std::function<void(StreamBytes&)> periods;  // changes to an all-zero frame
        Frame expected;
    };
    const Case cases[] = {
        {"all zero", [](StreamBytes&) {}, Frame{}},
        {"S1 bit 31 alone is the first period's line 0", [](StreamBytes& p) { p[0] = 0x01; },
         Frame{0, kMinSample, 0, 0, 0, 0, 0, 0}},
        {"S7 bit 0 is the last low period's line 3", [](StreamBytes& p) { p[31] = 0x08; },
         Frame{0, 0, 0, 0, 0, 0, 0, 1}},
        {"S0 all ones is line 0 throughout the high half",
         [](StreamBytes& p) {
             for (int i = 32; i < 64; ++i)
                 p[i] = 0x81;
         },
         Frame{-1, 0, 0, 0, 0, 0, 0, 0}},
        {"S6 bit 0 and S4 bit 31",
         [](StreamBytes& p) {
             p[63] = 0x88;
             p[32] = 0x84;
         },
         Frame{0, 0, 0, 0, kMinSample, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBytes periods(64, 0x00);
        std::fill(periods.begin() + 32, periods.end(), 0x80);
        c.periods(periods);
        EXPECT_EQ(Encode({c.expected}, 1), periods) << "the test encoder agrees";

        for (const int width : {1, 2}) {
            SCOPED_TRACE(width);
            DecoderCounts counts;
            const auto frames = DecodeAll(width == 1 ? periods : Doubled(periods), width, &counts);
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0], c.expected);
            EXPECT_EQ(counts.frames, 1u);
            EXPECT_EQ(counts.skippedBytes + counts.wordSelectErrors + counts.differingPairs, 0u);
        }
    }
}

TEST(StreamDecoder, RandomFramesRoundTripInPiecesOfAnySize) {
    const std::vector<Frame> frames = RandomFrames(500, 7);
    std::mt19937 random(11);
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        const StreamBytes bytes = Encode(frames, width);
        StreamDecoder decoder(width);
        std::vector<Frame> decoded;
        // Pieces from one byte to several frames, so frames straddle them in every way.
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(
                std::uniform_int_distribution(1, 400)(random), bytes.size() - at);
            decoder.Decode(std::span(bytes).subspan(at, piece), decoded);
            at += piece;
        }
        EXPECT_EQ(decoded, frames);
        const DecoderCounts& counts = decoder.Counts();
        EXPECT_EQ(counts.frames, frames.size());
        EXPECT_EQ(counts.skippedBytes, 0u);
        EXPECT_EQ(counts.wordSelectErrors, 0u);
        EXPECT_EQ(counts.differingPairs, 0u);
        EXPECT_EQ(counts.reservedBitBytes, 0u);
    }
}

TEST(StreamDecoder, DamagedWordSelectIsCountedAndTheNextFrameStartFound) {
    const std::vector<Frame> frames = RandomFrames(4, 3);
    struct Case {
        const char* name;
        int width;
        std::size_t damagedByte;  // in frame 1; word select inverted there
        std::vector<std::size_t> framesKept;
        std::uint64_t skippedPeriods;
    };
    const Case cases[] = {
        // The damaged frame ends on a whole high half, so the next one is found at once.
        {"a low period goes high", 1, 10, {0, 2, 3}, 0},
        {"the first period goes high", 1, 0, {0, 2, 3}, 0},
        // The high half is cut short, so the next frame start is not trusted.
        {"a high period goes low", 1, 40, {0, 3}, 64},
        {"one byte of a doubled period", 2, 21, {0, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBytes bytes = Encode(frames, c.width);
        bytes[64 * c.width + c.damagedByte] ^= 0x80;
        DecoderCounts counts;
        const auto decoded = DecodeAll(bytes, c.width, &counts);
        std::vector<Frame> expected;
        for (const std::size_t i : c.framesKept)
            expected.push_back(frames[i]);
        EXPECT_EQ(decoded, expected);
        EXPECT_EQ(counts.wordSelectErrors, 1u);
        EXPECT_EQ(counts.skippedBytes, c.skippedPeriods * c.width);
    }
}

TEST(StreamDecoder, AStreamThatDoesNotBeginWithAFrameIsSkippedToOne) {
    const std::vector<Frame> frames = RandomFrames(4, 5);
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        const StreamBytes whole = Encode(frames, width);
        // Begun in the high half: its bytes are skipped up to the next frame.
        DecoderCounts counts;
        const StreamBytes fromHighHalf(whole.begin() + 40 * width, whole.end());
        EXPECT_EQ(DecodeAll(fromHighHalf, width, &counts),
                  std::vector<Frame>(frames.begin() + 1, frames.end()));
        EXPECT_EQ(counts.skippedBytes, 24u * width);
        EXPECT_EQ(counts.wordSelectErrors, 0u);

        // Begun in the low half: that looks like a frame start, fails its word-select check,
        // and the decoder is back in step two frames on.
        const StreamBytes fromLowHalf(whole.begin() + 10 * width, whole.end());
        EXPECT_EQ(DecodeAll(fromLowHalf, width, &counts),
                  std::vector<Frame>(frames.begin() + 2, frames.end()));
        EXPECT_EQ(counts.wordSelectErrors, 1u);
    }
}

TEST(StreamDecoder, DifferingPairsAreCountedAndTheSecondByteDecoded) {
    // What the tone feeder does at the narrow rates: a frame's first byte carries a sample
    // fetched before the one that the rest of the frame carries.
    const std::vector<Frame> frames = RandomFrames(6, 9);
    StreamBytes bytes = Encode(frames, 2);
    for (std::size_t f = 0; f < frames.size(); ++f)
        bytes[128 * f] ^= 0x0F;
    DecoderCounts counts;
    EXPECT_EQ(DecodeAll(bytes, 2, &counts), frames);
    EXPECT_EQ(counts.differingPairs, frames.size());
    EXPECT_EQ(counts.wordSelectErrors, 0u);
}

TEST(StreamDecoder, UnusedBitsAreCountedWithoutChangingTheSamples) {
    const std::vector<Frame> frames = RandomFrames(3, 13);
    StreamBytes bytes = Encode(frames, 1);
    const std::size_t marked[] = {0, 5, 63, 64, 100, 191};
    for (const std::size_t i : marked)
        bytes[i] |= static_cast<std::uint8_t>(0x10 << (i % 3));
    DecoderCounts counts;
    EXPECT_EQ(DecodeAll(bytes, 1, &counts), frames);
    EXPECT_EQ(counts.reservedBitBytes, std::size(marked));
}

TEST(StreamDecoder, RestartForgetsTheAlignmentAndKeepsTheCounts) {
    const std::vector<Frame> frames = RandomFrames(2, 17);
    StreamDecoder decoder(1);
    std::vector<Frame> decoded;
    StreamBytes wide = Encode(frames, 1);
    // Half a frame is left over when the stream changes width.
    decoder.Decode(std::span(wide).first(96), decoded);
    decoder.Restart(2);
    decoder.Decode(Encode(frames, 2), decoded);
    EXPECT_EQ(decoded, (std::vector<Frame>{frames[0], frames[0], frames[1]}));
    EXPECT_EQ(decoder.Counts().frames, 3u);
}

}  // namespace
}  // namespace velmor8::sim
