#include "sim/wav_capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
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

std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int k = width - 1; k >= 0; --k)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(k));
    return value;
}

std::string Tag(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4};
}

// Where each chunk of a RIFF file starts (its tag), read the way a reader walks the file.
std::map<std::string, std::size_t> Chunks(const std::vector<std::uint8_t>& bytes) {
    std::map<std::string, std::size_t> chunks;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        chunks[Tag(bytes, at)] = at;
        at += 8 + (Little(bytes, at + 4, 4) + 1) / 2 * 2;
    }
    return chunks;
}

// A process that may write files only this large, as on a disk that fills up: a write past
// the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(WavCapture, EightChannelsOf32BitPcmLittleEndianThatAStandardReaderReadsBitExact) {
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
    ASSERT_EQ(bytes.size(), kWavHeaderBytes + 3 * 32);
    EXPECT_EQ(Tag(bytes, 0), "RIFF");
    EXPECT_EQ(Little(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(Tag(bytes, 8), "WAVE");
    const auto chunks = Chunks(bytes);
    ASSERT_TRUE(chunks.contains("fmt ") && chunks.contains("data"));
    const std::size_t fmt = chunks.at("fmt ") + 8;
    EXPECT_EQ(Little(bytes, fmt - 4, 4), 40u) << "the extensible format";
    EXPECT_EQ(Little(bytes, fmt, 2), 0xFFFEu);
    EXPECT_EQ(Little(bytes, fmt + 2, 2), 8u) << "channels";
    EXPECT_EQ(Little(bytes, fmt + 4, 4), 176400u) << "frames per second";
    EXPECT_EQ(Little(bytes, fmt + 8, 4), 176400u * 32) << "bytes per second";
    EXPECT_EQ(Little(bytes, fmt + 12, 2), 32u) << "frame size";
    EXPECT_EQ(Little(bytes, fmt + 14, 2), 32u) << "bits";
    EXPECT_EQ(Little(bytes, fmt + 18, 2), 32u) << "valid bits";
    const std::vector<std::uint8_t> integerPcm{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(fmt) + 24,
                                        bytes.begin() + static_cast<long>(fmt) + 40),
              integerPcm);

    const std::size_t data = chunks.at("data");
    EXPECT_EQ(data + 8, kWavHeaderBytes) << "the header size the file limit is figured from";
    EXPECT_EQ(Little(bytes, data + 4, 4), 96u);
    const std::vector<std::uint8_t> firstSamples{0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                 0xFF, 0xFF, 0xFF, 0x7F, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kWavHeaderBytes,
                                        bytes.begin() + kWavHeaderBytes + 24),
              firstSamples);

    const auto read = ReadWav(path);
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_32);
    EXPECT_EQ(read.rateHz, 176400);
    EXPECT_EQ(read.channels, 8);
    EXPECT_EQ(read.frames, frames);
}

TEST(WavCapture, AFileStillBeingWrittenReadsWithEveryFrameAppendedSoFar) {
    ScratchDirectory dir;
    const auto path = dir.Path() / "growing.wav";
    const std::vector<Frame> frames = RandomFrames(500, 5);
    WavCapture capture;
    ASSERT_TRUE(capture.Open(path, 48000));
    EXPECT_EQ(ReadWav(path).frames, std::vector<Frame>{}) << "an empty file at first";
    ASSERT_TRUE(capture.Append(std::span(frames).first(200)));
    EXPECT_EQ(ReadWav(path).frames, std::vector<Frame>(frames.begin(), frames.begin() + 200));
    ASSERT_TRUE(capture.Append(std::span(frames).subspan(200)));
    EXPECT_EQ(ReadWav(path).frames, frames) << "as if the program had ended here";
    EXPECT_TRUE(capture.Close());
    EXPECT_EQ(ReadWav(path).frames, frames);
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

TEST(WavCapture, WriteFailuresSayWhichFileAndWhyAndKeepWhatWasWritten) {
    WavCapture capture;
    EXPECT_FALSE(capture.Open("/nonexistent-velmor8-dir/x.wav", 96000));
    EXPECT_NE(capture.Error().find("/nonexistent-velmor8-dir/x.wav"), std::string::npos)
        << capture.Error();
    EXPECT_NE(capture.Error().find("No such file"), std::string::npos) << capture.Error();
    EXPECT_FALSE(capture.IsOpen());

    // A disk that is full from the start: not even the header goes in.
    EXPECT_FALSE(capture.Open("/dev/full", 96000));
    EXPECT_NE(capture.Error().find("/dev/full"), std::string::npos) << capture.Error();
    EXPECT_NE(capture.Error().find("No space left"), std::string::npos) << capture.Error();

    // One that fills up while the stream plays.
    ScratchDirectory dir;
    const auto path = dir.Path() / "filling.wav";
    const std::vector<Frame> frames = RandomFrames(1000, 6);
    {
        FileSizeLimit limit(kWavHeaderBytes + 300 * kWavFrameBytes);
        ASSERT_TRUE(capture.Open(path, 96000)) << capture.Error();
        ASSERT_TRUE(capture.Append(std::span(frames).first(100)));
        EXPECT_FALSE(capture.Append(std::span(frames).subspan(100)));
    }
    EXPECT_NE(capture.Error().find(path.string()), std::string::npos) << capture.Error();
    EXPECT_NE(capture.Error().find("too large"), std::string::npos) << capture.Error();
    EXPECT_FALSE(capture.IsOpen());
    const std::vector<Frame> kept = ReadWav(path).frames;
    ASSERT_GE(kept.size(), 100u) << "the frames written before the disk filled stay";
    EXPECT_EQ(kept, std::vector<Frame>(frames.begin(), frames.begin() + kept.size()));
}

}  // namespace
}  // namespace velmor8::sim
