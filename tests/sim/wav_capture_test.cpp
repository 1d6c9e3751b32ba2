#include "sim/wav_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "tests/sim/scratch_directory.h"
#include "tests/sim/stream_encoding.h"
#include "tests/sim/wav_reading.h"

namespace velmor8::sim {
namespace {

using testing::RandomFrames;
using testing::ReadWav;
using testing::ScratchDirectory;

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WavCapture, HeaderAndSamplesAreLittleEndianAndAStandardReaderAgrees) {
    ScratchDirectory dir;
    const auto path = dir.Path() / "capture.wav";
    const Frame extremes{std::numeric_limits<std::int32_t>::min(), -1,         0,    1,
                         std::numeric_limits<std::int32_t>::max(), 0x01020304, -256, 77};
    std::vector<Frame> frames = RandomFrames(2, 21);
    frames.insert(frames.begin(), extremes);

    WavCapture capture;
    ASSERT_TRUE(capture.Open(path, 176400)) << capture.Error();
    ASSERT_TRUE(capture.Append(std::span(frames).first(1)));
    ASSERT_TRUE(capture.Append(std::span(frames).subspan(1)));
    ASSERT_TRUE(capture.Close()) << capture.Error();

    const std::vector<std::uint8_t> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 68u + 3 * 32);
    // clang-format off
    const std::vector<std::uint8_t> header{
        'R', 'I', 'F', 'F', 156, 0, 0, 0,  // 60 + 96 bytes follow
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0, 0,
        0xFE, 0xFF, 8, 0,                   // extensible, eight channels
        0x10, 0xB1, 0x02, 0x00,             // 176400 frames per second
        0x00, 0x22, 0x56, 0x00,             // 5644800 bytes per second
        32, 0, 32, 0, 22, 0, 32, 0,         // frame size, bits, extension size, valid bits
        0, 0, 0, 0,                         // no speaker positions
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,  // integer PCM
        'd', 'a', 't', 'a', 96, 0, 0, 0};
    // clang-format on
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 68), header);
    const std::vector<std::uint8_t> firstSamples{0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                 0xFF, 0xFF, 0xFF, 0x7F, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 68, bytes.begin() + 92), firstSamples);

    const auto read = ReadWav(path);
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_32);
    EXPECT_EQ(read.rateHz, 176400);
    EXPECT_EQ(read.channels, 8);
    EXPECT_EQ(read.frames, frames);
}

TEST(WavCapture, AFullFileRefusesMoreAndKeepsWhatItHas) {
    ScratchDirectory dir;
    const auto path = dir.Path() / "small.wav";
    const std::vector<Frame> frames = RandomFrames(3, 4);
    WavCapture capture;
    capture.SetMaxDataBytes(2 * kWavFrameBytes);
    ASSERT_TRUE(capture.Open(path, 48000));
    EXPECT_TRUE(capture.Append(std::span(frames).first(1)));
    EXPECT_FALSE(capture.Append(std::span(frames).subspan(1))) << "two would not fit";
    EXPECT_TRUE(capture.Append(std::span(frames).subspan(1, 1)));
    EXPECT_EQ(capture.DataBytes(), 2 * kWavFrameBytes);
    EXPECT_TRUE(capture.Error().empty());
    ASSERT_TRUE(capture.Close());
    EXPECT_EQ(ReadWav(path).frames, std::vector<Frame>(frames.begin(), frames.begin() + 2));
}

TEST(WavCapture, WriteFailuresSayWhichFileAndWhy) {
    WavCapture capture;
    EXPECT_FALSE(capture.Open("/nonexistent-velmor8-dir/x.wav", 96000));
    EXPECT_NE(capture.Error().find("/nonexistent-velmor8-dir/x.wav"), std::string::npos)
        << capture.Error();
    EXPECT_FALSE(capture.IsOpen());

    // A device that is always full: small writes fail when they are flushed, large ones at once.
    ASSERT_TRUE(capture.Open("/dev/full", 96000));
    EXPECT_FALSE(capture.Append(RandomFrames(4000, 1)));
    EXPECT_NE(capture.Error().find("No space left"), std::string::npos) << capture.Error();
    EXPECT_FALSE(capture.IsOpen());

    ASSERT_TRUE(capture.Open("/dev/full", 96000));
    EXPECT_TRUE(capture.Append(RandomFrames(1, 1)));
    EXPECT_FALSE(capture.Close());
    EXPECT_NE(capture.Error().find("/dev/full"), std::string::npos) << capture.Error();
}

}  // namespace
}  // namespace velmor8::sim
