#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream/playlist_feeder.h"
#include "stream/sound_file.h"
#include "tests/stream/reference_codec.h"
#include "tests/stream/test_wav_files.h"

namespace velmor8::testing {
namespace {

using stream::StreamFeeder;

constexpr int kRate = 96000;
constexpr int kChannels = 4;
constexpr std::size_t kBlockFrames = stream::FramesPerBlock(kRate);

// The feeder over one file, driven block by block on the test's thread as the feeder thread
// drives it, with its three switches in the test's hands.
struct FeederWorld {
    explicit FeederWorld(const std::string& path) {
        state.StreamSampleRate.Store(kRate);
        feeder = std::make_unique<stream::PlaylistFeeder>(
            state, stream::PlaylistSwitches{running, paused, forceTwoChannel},
            stream::SoundFile::Open(path), nullptr);
    }

    // The frames of the next block, and how the feeder said the block ended.
    std::vector<stream::Frame> NextBlock(StreamFeeder::Fill& fill) {
        std::vector<std::uint8_t> bytes(stream::kStreamBlockBytes);
        fill = feeder->FillBlock(stream::StreamBlock(bytes));
        std::vector<stream::Frame> frames;
        const std::size_t frameBytes = stream::FrameBytes(kRate);
        for (std::size_t at = 0; at < bytes.size(); at += frameBytes)
            frames.push_back(ReferenceDecode(std::span(bytes).subspan(at, frameBytes), kRate));
        return frames;
    }

    stream::StreamState state;
    stream::SharedValue running{1};
    stream::SharedValue paused{0};
    stream::SharedValue forceTwoChannel{0};
    std::unique_ptr<stream::PlaylistFeeder> feeder;
};

stream::Frame FileFrame(std::int64_t frame, bool forceTwoChannel) {
    stream::Frame expected{};
    for (int sample = 0; sample < stream::kFrameSamples; ++sample) {
        const int channel = forceTwoChannel ? sample % 2 : sample;
        expected[static_cast<std::size_t>(sample)] =
            channel < kChannels ? TestSample(SampleFormat::Pcm32, frame, channel) : 0;
    }
    return expected;
}

// The file is read many frames at a time while the switches act frame by frame: a pause in the
// middle of what was read, or Force 2 Channel switched on there, must neither skip nor repeat
// a frame, and a file that ends part-way through a read and a block has that block completed
// with silence.
TEST(PlaylistFeeder, SwitchesActBetweenFramesOfOneReadAndTheLastBlockEndsInSilence) {
    TestFolder folder;
    // Three blocks and a part of one: the end falls inside a read and inside a block.
    const auto fileFrames = static_cast<std::int64_t>(kBlockFrames * 3 + 100);
    FeederWorld world(folder.Wav("four.wav", SampleFormat::Pcm32, kRate, kChannels, fileFrames));
    std::int64_t next = 0;  // the file's next frame
    StreamFeeder::Fill fill{};

    const auto expectFile = [&](const std::vector<stream::Frame>& frames, bool forceTwoChannel) {
        for (const stream::Frame& frame : frames) {
            ASSERT_EQ(frame, next < fileFrames ? FileFrame(next, forceTwoChannel) : stream::Frame{})
                << "file frame " << next;
            ++next;
        }
    };

    expectFile(world.NextBlock(fill), false);
    EXPECT_EQ(fill, StreamFeeder::Fill::More);

    world.paused.Set(true);
    for (const stream::Frame& frame : world.NextBlock(fill))
        ASSERT_EQ(frame, stream::Frame{});
    EXPECT_EQ(fill, StreamFeeder::Fill::More);
    world.paused.Set(false);

    expectFile(world.NextBlock(fill), false);
    world.forceTwoChannel.Set(true);
    expectFile(world.NextBlock(fill), true);
    EXPECT_EQ(fill, StreamFeeder::Fill::More);
    expectFile(world.NextBlock(fill), true);
    EXPECT_EQ(fill, StreamFeeder::Fill::Last);
}

// A file of whole blocks ends with its own last block: no block of padding follows it.
TEST(PlaylistFeeder, AFileOfWholeBlocksEndsWithItsLastBlock) {
    TestFolder folder;
    const auto fileFrames = static_cast<std::int64_t>(kBlockFrames * 2);
    FeederWorld world(folder.Wav("whole.wav", SampleFormat::Pcm32, kRate, kChannels, fileFrames));
    StreamFeeder::Fill fill{};
    std::int64_t next = 0;
    for (const StreamFeeder::Fill expected : {StreamFeeder::Fill::More, StreamFeeder::Fill::Last}) {
        for (const stream::Frame& frame : world.NextBlock(fill))
            ASSERT_EQ(frame, FileFrame(next++, false));
        EXPECT_EQ(fill, expected);
    }
}

}  // namespace
}  // namespace velmor8::testing
