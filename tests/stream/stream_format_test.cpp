/*
 * Checks how frames of eight samples become stream bytes, which sizes follow from the sample rate,
 * and what a silent block holds. Expected bytes come from two sources: runs written by hand for
 * chosen frames, and a plain reference encoder for random ones. Up to 48 kHz a frame takes 128
 * bytes, above that 64, so the tests use rates on both sides of that border.
 */
#include "stream/stream_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "stream/table_encoder.h"
#include "tests/stream/reference_codec.h"

namespace velmor8::stream {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes written as runs of (count, value).
Bytes Runs(std::initializer_list<std::pair<int, std::uint8_t>> runs) {
    Bytes bytes;
    for (const auto& [count, value] : runs)
        bytes.insert(bytes.end(), static_cast<std::size_t>(count), value);
    return bytes;
}

Bytes Encoded(const Frame& frame, int sampleRate) {
    // The 0xEE filling shows a byte the encoder left out: encoded bytes use bits 0 to 3 and bit 7,
    // so 0xEE with bits 5 and 6 set cannot be one.
    Bytes bytes(FrameBytes(sampleRate), 0xEE);
    // EncodeFrame returns the space left after the frame; empty means that it took exactly
    // FrameBytes.
    EXPECT_TRUE(EncodeFrame(frame, sampleRate, bytes).empty());
    return bytes;
}

TEST(StreamFormat, EveryBitPeriodIsTwoBytesUpTo48kHz) {
    struct Case {
        int rate;
        std::size_t frameBytes;
        std::size_t framesPerBlock;
        long bytesPerSecond;
    };
    // Frame size times frames per block is the same in each row: 128 x 192 = 64 x 384 = 24576
    // bytes.
    for (const Case& c : {Case{44100, 128, 192, 5'644'800}, Case{48000, 128, 192, 6'144'000},
                          Case{88200, 64, 384, 5'644'800}, Case{96000, 64, 384, 6'144'000},
                          Case{176400, 64, 384, 11'289'600}, Case{192000, 64, 384, 12'288'000}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(FrameBytes(c.rate), c.frameBytes);
        EXPECT_EQ(FramesPerBlock(c.rate), c.framesPerBlock);
        EXPECT_EQ(static_cast<long>(c.rate) * static_cast<long>(FrameBytes(c.rate)),
                  c.bytesPerSecond);
    }
}

TEST(StreamFormat, FramesEncodeLineByLineMostSignificantBitFirst) {
    struct Case {
        const char* what;
        Frame frame;
        int rate;
        Bytes expected;
    };
    const Case cases[] = {
        {"silence", {}, 96000, Runs({{32, 0x00}, {32, 0x80}})},
        {"silence, doubled", {}, 48000, Runs({{64, 0x00}, {64, 0x80}})},
        {"S1 bit 31",
         {0, INT_MIN, 0, 0, 0, 0, 0, 0},
         88200,
         Runs({{1, 0x01}, {31, 0x00}, {32, 0x80}})},
        {"S1 bit 31, doubled",
         {0, INT_MIN, 0, 0, 0, 0, 0, 0},
         44100,
         Runs({{2, 0x01}, {62, 0x00}, {64, 0x80}})},
        {"S0 bit 0 is the last period",
         {1, 0, 0, 0, 0, 0, 0, 0},
         192000,
         Runs({{32, 0x00}, {31, 0x80}, {1, 0x81}})},
        {"odd samples on lines 0 to 3",
         {0, INT_MIN, 0, 1 << 30, 0, 1 << 29, 0, 1 << 28},
         96000,
         Runs({{1, 0x01}, {1, 0x02}, {1, 0x04}, {1, 0x08}, {28, 0x00}, {32, 0x80}})},
        {"even samples on lines 0 to 3",
         {-1, 0, 0, 0, 0, 0, 0, 0},
         96000,
         Runs({{32, 0x00}, {32, 0x81}})},
        {"S6 and S7 all ones", {0, 0, 0, 0, 0, 0, -1, -1}, 176400, Runs({{32, 0x08}, {32, 0x88}})},
        {"0x5A in S3's top byte",
         {0, 0, 0, 0x5A000000, 0, 0, 0, 0},
         192000,
         Runs({{1, 0x00},
               {1, 0x02},
               {1, 0x00},
               {2, 0x02},
               {1, 0x00},
               {1, 0x02},
               {25, 0x00},
               {32, 0x80}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encoded(c.frame, c.rate), c.expected);
    }
}

TEST(StreamFormat, FastEncodersMatchThePlainRuleOnRandomFrames) {
    // The fixed seed gives the same frames on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::int32_t> anySample(INT_MIN, INT_MAX);
    // The extreme values go in by hand, as random samples would hardly ever hit them.
    std::vector<Frame> frames{{INT_MIN, INT_MAX, -1, 0, 1, INT_MIN, INT_MAX, -2}};
    for (int i = 0; i < 5000; ++i) {
        Frame frame;
        for (std::int32_t& sample : frame)
            sample = anySample(random);
        frames.push_back(frame);
    }
    for (int rate : {44100, 48000, 88200, 192000}) {
        SCOPED_TRACE(rate);
        Bytes expected(FrameBytes(rate));
        Bytes tables(FrameBytes(rate));
        for (const Frame& frame : frames) {
            testing::ReferenceEncode(frame, rate, expected.data());
            const Bytes fast = Encoded(frame, rate);
            ASSERT_EQ(fast, expected);
            // The table encoder is the one on processors without SSE2.
            EncodeFrameWithTables(frame, DoublesBitPeriods(rate), tables.data());
            ASSERT_EQ(tables, expected);
            // Agreement between encoders does not show that all 256 bits of a frame survive;
            // decoding back to the same frame does.
            ASSERT_EQ(testing::ReferenceDecode(fast, rate), frame);
        }
    }
}

TEST(StreamFormat, BlocksHoldWholeFramesAndAPartialFrameIsRefused) {
    for (int rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        Bytes block(kStreamBlockBytes);
        std::span<std::uint8_t> rest(block);
        for (std::size_t f = 0; f < FramesPerBlock(rate); ++f)
            rest = EncodeFrame(Frame{}, rate, rest);
        EXPECT_TRUE(rest.empty());
        // One byte less than a frame, 127 or 63, must throw instead of being filled in part.
        Bytes tooShort(FrameBytes(rate) - 1);
        EXPECT_THROW(EncodeFrame(Frame{}, rate, tooShort), std::length_error);
    }
}

TEST(StreamFormat, SilenceBlockIsABlockOfZeroFrames) {
    for (int rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        Bytes expected(kStreamBlockBytes);
        for (std::size_t at = 0; at < expected.size(); at += FrameBytes(rate))
            testing::ReferenceEncode(Frame{}, rate, expected.data() + at);
        Bytes block(kStreamBlockBytes, 0xEE);
        FillSilenceBlock(StreamBlock(block), rate);
        EXPECT_EQ(block, expected);
    }
    // Runs of 32 above 48 kHz, of 64 at 48 kHz and below.
    Bytes block(kStreamBlockBytes);
    FillSilenceBlock(StreamBlock(block), 96000);
    EXPECT_EQ(Bytes(block.begin() + 30, block.begin() + 34), (Bytes{0x00, 0x00, 0x80, 0x80}));
    // The block still holds the 96 kHz pattern, with 80 80 00 00 at bytes 62 to 65, so the next
    // check passes only if this call rewrites them.
    FillSilenceBlock(StreamBlock(block), 48000);
    EXPECT_EQ(Bytes(block.begin() + 62, block.begin() + 66), (Bytes{0x00, 0x00, 0x80, 0x80}));
}

}  // namespace
}  // namespace velmor8::stream
