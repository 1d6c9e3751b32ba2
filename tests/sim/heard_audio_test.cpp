/*
 * Feeds encoded frames to a HeardAudio and checks what it keeps: WAV files on disk, a capped
 * recording in memory, peak levels and a summary. BeginStream sets the rate for the Hear calls
 * that follow, and a capture runs between CaptureTo and StopCapture. The file tests read the WAVs
 * back and compare them frame by frame with what was sent.
 */
#include "sim/heard_audio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "tests/sim/scratch_directory.h"
#include "tests/sim/stream_encoding.h"
#include "tests/sim/wav_reading.h"

namespace velmor8::sim {
namespace {

using testing::Encode;
using testing::RandomFrames;
using testing::ReadWav;
using testing::ScratchDirectory;

// Copies count frames starting at index from; from + count must not exceed the size. The casts
// keep the iterator arithmetic signed.
std::vector<Frame> Slice(const std::vector<Frame>& frames, std::size_t from, std::size_t count) {
    return {frames.begin() + static_cast<std::ptrdiff_t>(from),
            frames.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(HeardAudio, EachStreamWithAudioGoesToTheNextFreeNumber) {
    ScratchDirectory dir;
    { std::ofstream(dir.Path() / "stream-002.wav") << "an earlier capture"; }
    HeardAudio heard;
    ASSERT_TRUE(heard.CaptureTo(dir.Path()));

    const std::vector<Frame> frames = RandomFrames(5, 2);
    heard.BeginStream(96000);
    heard.Hear(Encode(Slice(frames, 0, 3), 1));
    heard.BeginStream(44100);  // programmed, but nothing played
    heard.BeginStream(48000);
    heard.Hear(Encode(Slice(frames, 3, 2), 2));
    heard.StopCapture();
    heard.BeginStream(96000);
    heard.Hear(Encode(frames, 1));  // after the stop: not written

    const auto first = dir.Path() / "stream-001.wav";
    const auto second = dir.Path() / "stream-003.wav";
    // 001 is free and 002 is taken, so the 48000 stream gets 003. The silent 44100 stream must use
    // up no number, or this would be 004.
    EXPECT_EQ(heard.CaptureFiles(), (std::vector<std::filesystem::path>{first, second}));
    const auto one = ReadWav(first);
    EXPECT_EQ(one.rateHz, 96000);
    EXPECT_EQ(one.frames, Slice(frames, 0, 3));
    const auto three = ReadWav(second);
    EXPECT_EQ(three.rateHz, 48000);
    EXPECT_EQ(three.frames, Slice(frames, 3, 2));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "stream-004.wav"));
    std::ifstream earlier(dir.Path() / "stream-002.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier capture");
    EXPECT_EQ(heard.Summary().captureError, "");
}

TEST(HeardAudio, ALongStreamIsSplitIntoFilesWithoutLosingAFrame) {
    ScratchDirectory dir;
    HeardAudio heard;
    // Five frames a file, so 12 frames need three files. The first Hear brings 7 and crosses a
    // file boundary within one call.
    ASSERT_TRUE(heard.CaptureTo(dir.Path(), 5 * kWavFrameBytes));
    const std::vector<Frame> frames = RandomFrames(12, 8);
    heard.BeginStream(192000);
    heard.Hear(Encode(Slice(frames, 0, 7), 1));
    heard.Hear(Encode(Slice(frames, 7, 5), 1));
    heard.StopCapture();

    const auto files = heard.CaptureFiles();
    ASSERT_EQ(files.size(), 3u);
    std::vector<Frame> joined;
    for (const auto& file : files) {
        const auto contents = ReadWav(file);
        EXPECT_EQ(contents.rateHz, 192000);
        joined.insert(joined.end(), contents.frames.begin(), contents.frames.end());
    }
    // The files joined in the order listed must give back the stream, with nothing lost, doubled
    // or swapped.
    EXPECT_EQ(joined, frames);
}

TEST(HeardAudio, ACaptureDirectoryThatCannotBeMadeIsRefusedWithTheReason) {
    ScratchDirectory dir;
    const auto notADirectory = dir.Path() / "file";
    { std::ofstream(notADirectory) << "x"; }
    HeardAudio heard;
    // A directory below a regular file cannot be made, whatever the permissions.
    EXPECT_FALSE(heard.CaptureTo(notADirectory / "captures"));
    EXPECT_NE(heard.Summary().captureError.find(notADirectory.string()), std::string::npos)
        << heard.Summary().captureError;
    // Playing must still work after the refusal, without any file appearing.
    heard.BeginStream(96000);
    heard.Hear(Encode(RandomFrames(2, 1), 1));
    EXPECT_TRUE(heard.CaptureFiles().empty());
}

TEST(HeardAudio, LevelsLastFrameAndRecordingUntilPowerOn) {
    // Its magnitude, 2147483648, does not fit in an int32, so a peak level needs a type that can
    // hold it.
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::vector<Frame> frames{
        {1, -2, 3, 0, 0, 0, 0, 0}, {-5, 1, 0, lowest, 0, 0, 0, 9}, {2, 2, 2, 2, 2, 2, 2, 2}};
    HeardAudio heard;
    heard.Record(2);
    heard.BeginStream(88200);
    heard.Hear(Encode(frames, 1));

    EXPECT_EQ(heard.RecordedFrames(), Slice(frames, 0, 2)) << "the cap keeps the first ones";
    // Largest magnitude per channel over all three frames, including the one past the recording
    // cap: channel 0 sees 1, -5, 2 and gives 5.
    EXPECT_EQ(heard.TakePeakLevels(), (PeakLevels{5, 2, 3, 2147483648u, 2, 2, 2, 9}));
    EXPECT_EQ(heard.TakePeakLevels(), PeakLevels{}) << "reading starts a new measurement";
    const HeardSummary summary = heard.Summary();
    EXPECT_EQ(summary.lastFrame, frames.back());
    EXPECT_EQ(summary.rateHz, 88200);
    EXPECT_EQ(summary.decoder.frames, 3u);

    // Reset drops the recorded frames, the counters and the last frame but keeps the cap of 2, so
    // the same audio fills it again.
    heard.Reset();
    EXPECT_TRUE(heard.RecordedFrames().empty());
    EXPECT_EQ(heard.Summary().decoder.frames, 0u);
    EXPECT_EQ(heard.Summary().lastFrame, std::nullopt);
    heard.BeginStream(88200);
    heard.Hear(Encode(frames, 1));
    EXPECT_EQ(heard.RecordedFrames(), Slice(frames, 0, 2)) << "recording stays on";
}

}  // namespace
}  // namespace velmor8::sim
