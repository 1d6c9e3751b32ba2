#include "sim/draining_stream_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/emulated_transfer.h"
#include "tests/sim/scratch_directory.h"
#include "tests/sim/stream_board.h"
#include "tests/sim/stream_encoding.h"
#include "tests/sim/wav_reading.h"

namespace velmor8::sim {
namespace {

using namespace std::chrono_literals;
using link::TransferStatus;
using testing::Encode;
using testing::kPatience;
using testing::RandomFrames;
using testing::StreamBoard;

// Long enough to tell "does not happen" from "happens at once" without timing anything.
constexpr auto kNotYet = 50ms;

// Consecutive slices of frames, each slice one transfer.
std::vector<std::vector<Frame>> Split(const std::vector<Frame>& frames, std::size_t perTransfer) {
    std::vector<std::vector<Frame>> parts;
    for (std::size_t at = 0; at < frames.size(); at += perTransfer) {
        const std::size_t end = std::min(frames.size(), at + perTransfer);
        parts.emplace_back(frames.begin() + static_cast<std::ptrdiff_t>(at),
                           frames.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return parts;
}

std::vector<testing::Bytes> StreamBytesSent(EmulatedBus& bus) {
    std::vector<testing::Bytes> sent;
    for (const TraceEntry& entry : bus.Trace().Entries()) {
        if (entry.endpoint == kStreamEndpoint)
            sent.push_back(entry.bytes);
    }
    return sent;
}

TEST(DrainingStreamSink, TransfersWaitForTheClockThenPlayInOrderBackToBack) {
    StreamBoard world;
    world.sink->Heard().Record(1000);
    const std::vector<Frame> frames = RandomFrames(384, 1);
    const auto parts = Split(frames, 96);
    for (const auto& part : parts)
        world.Stream(Encode(part, 1));

    EXPECT_FALSE(world.inFlight.front().transfer->Wait(kNotYet))
        << "the clock is stopped after power-on";
    EXPECT_EQ(world.sink->Counts().queued, parts.size());

    world.ProgramClock(192000);
    for (const auto& sent : world.inFlight) {
        ASSERT_TRUE(sent.transfer->Wait(kPatience));
        EXPECT_EQ(sent.transfer->Status(), TransferStatus::Completed);
        EXPECT_EQ(sent.transfer->ActualLength(), sent.bytes.size());
    }
    std::vector<testing::Bytes> expected;
    for (const auto& sent : world.inFlight)
        expected.push_back(sent.bytes);
    EXPECT_EQ(StreamBytesSent(world.bus), expected) << "completed in the order sent";

    const DrainCounts counts = world.sink->Counts();
    EXPECT_EQ(counts.transfersCompleted, parts.size());
    EXPECT_EQ(counts.bytesConsumed, frames.size() * 64);
    EXPECT_EQ(counts.rateHz, 192000);
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(counts.underruns, 0u) << "all were queued before the clock started";
    EXPECT_EQ(world.sink->Heard().RecordedFrames(), frames);
    EXPECT_EQ(world.sink->Heard().Summary().rateHz, 192000);
}

TEST(DrainingStreamSink, AHostKeepingTransfersInFlightIsHeardFrameForFrame) {
    // As the program's sender does: a fixed number in flight, each one replaced as the oldest
    // completes, with frames straddling the transfers at the narrow width.
    StreamBoard world;
    world.sink->Heard().Record(10000);
    world.ProgramClock(44100);
    const std::vector<Frame> frames = RandomFrames(6000, 2);
    const testing::Bytes bytes = Encode(frames, 2);
    constexpr std::size_t kTransfer = 5000;
    constexpr std::size_t kInFlight = 8;
    std::size_t next = 0;
    std::size_t completed = 0;
    while (completed * kTransfer < bytes.size()) {
        while (next < bytes.size() && world.inFlight.size() < kInFlight) {
            const std::size_t length = std::min(kTransfer, bytes.size() - next);
            world.Stream({bytes.begin() + static_cast<std::ptrdiff_t>(next),
                          bytes.begin() + static_cast<std::ptrdiff_t>(next + length)});
            next += length;
        }
        ASSERT_TRUE(world.inFlight.front().transfer->Wait(kPatience));
        ASSERT_EQ(world.inFlight.front().transfer->Status(), TransferStatus::Completed);
        world.inFlight.pop_front();
        ++completed;
    }
    EXPECT_EQ(world.sink->Heard().RecordedFrames(), frames);
    const HeardSummary summary = world.sink->Heard().Summary();
    EXPECT_EQ(summary.decoder.wordSelectErrors, 0u);
    EXPECT_EQ(summary.decoder.skippedBytes, 0u);
    EXPECT_EQ(world.sink->Counts().bytesConsumed, bytes.size());
}

TEST(DrainingStreamSink, AGapWithinAStreamIsAnUnderrunButTheWaitBeforeAStreamIsNot) {
    StreamBoard world;
    const testing::Bytes block = Encode(RandomFrames(32, 3), 1);
    world.ProgramClock(96000);
    std::this_thread::sleep_for(5ms);  // the board idles before the stream
    ASSERT_TRUE(world.Stream(block).Wait(kPatience));
    EXPECT_EQ(world.sink->Counts().underruns, 0u);

    std::this_thread::sleep_for(5ms);  // the host is late
    ASSERT_TRUE(world.Stream(block).Wait(kPatience));
    DrainCounts counts = world.sink->Counts();
    EXPECT_EQ(counts.underruns, 1u);
    EXPECT_GE(counts.underrunTime, 5ms);

    // Silence after a gap, as the host sends when it ends a stream, lets nothing audible
    // come late.
    std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(world.Stream(Encode(std::vector<Frame>(32), 1)).Wait(kPatience));
    EXPECT_EQ(world.sink->Counts().underruns, 1u);

    // A new programming starts a new stream: its first transfer is no underrun.
    world.ProgramClock(96000);
    std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(world.Stream(block).Wait(kPatience));
    counts = world.sink->Counts();
    EXPECT_EQ(counts.underruns, 1u);
    EXPECT_EQ(counts.transfersCompleted, 4u);
}

TEST(DrainingStreamSink, AStoppedClockHoldsTransfersUntilTheHostGivesUpOrTheClockRuns) {
    StreamBoard world;
    world.sink->Heard().Record(100);
    auto& abandoned = world.Stream(Encode(RandomFrames(4, 4), 1));
    EXPECT_FALSE(abandoned.Wait(kNotYet));
    abandoned.Cancel();
    ASSERT_TRUE(abandoned.Wait(kPatience));
    EXPECT_EQ(abandoned.Status(), TransferStatus::Cancelled);
    EXPECT_TRUE(world.sink->WaitUntilIdle(kPatience)) << "the sink lets go of it";

    // Stopped in the middle of a stream by a rate the generator has no setting for.
    const std::vector<Frame> frames = RandomFrames(4, 5);
    world.ProgramClock(96000);
    world.ProgramClock(50000);
    EXPECT_EQ(world.sink->Counts().rateHz, 0);
    auto& held = world.Stream(Encode(frames, 1));
    EXPECT_FALSE(held.Wait(kNotYet));
    world.ProgramClock(88200);
    ASSERT_TRUE(held.Wait(kPatience));
    EXPECT_EQ(held.Status(), TransferStatus::Completed);
    EXPECT_EQ(world.sink->Heard().RecordedFrames(), frames) << "only what played is heard";
    EXPECT_EQ(world.sink->Counts().transfersCompleted, 1u);
}

TEST(DrainingStreamSink, EachProgrammingOfTheClockStartsANewCaptureFileAtItsRate) {
    testing::ScratchDirectory dir;
    StreamBoard world;
    ASSERT_TRUE(world.sink->Heard().CaptureTo(dir.Path()));
    const std::vector<Frame> wide = RandomFrames(200, 6);
    const std::vector<Frame> narrow = RandomFrames(150, 7);

    world.ProgramClock(176400);
    ASSERT_TRUE(world.Stream(Encode(wide, 1)).Wait(kPatience));
    world.ProgramClock(48000);
    ASSERT_TRUE(world.Stream(Encode(narrow, 2)).Wait(kPatience));
    world.sink->Heard().StopCapture();

    const auto first = testing::ReadWav(dir.Path() / "stream-001.wav");
    EXPECT_EQ(first.rateHz, 176400);
    EXPECT_EQ(first.frames, wide);
    const auto second = testing::ReadWav(dir.Path() / "stream-002.wav");
    EXPECT_EQ(second.rateHz, 48000);
    EXPECT_EQ(second.frames, narrow);
}

TEST(DrainingStreamSink, UnplugMidStreamFailsWhatIsLeftAndAReplugStartsAfresh) {
    StreamBoard world;
    world.ProgramClock(44100);
    // 64 blocks of a quarter second in all, so the unplug comes while most still wait.
    const testing::Bytes block = Encode(RandomFrames(192, 8), 2);
    for (int i = 0; i < 64; ++i)
        world.Stream(block);
    ASSERT_TRUE(world.inFlight.front().transfer->Wait(kPatience));
    world.bus.Unplug(world.id);

    // The bus ends the transfers one after another, so one that was due may still complete
    // while the unplug is under way; the ones still waiting end with NoDevice.
    std::size_t completed = 0;
    for (const auto& sent : world.inFlight) {
        ASSERT_TRUE(sent.transfer->Wait(kPatience));
        const TransferStatus status = sent.transfer->Status();
        EXPECT_TRUE(status == TransferStatus::Completed || status == TransferStatus::NoDevice);
        completed += status == TransferStatus::Completed ? 1 : 0;
    }
    EXPECT_EQ(world.inFlight.back().transfer->Status(), TransferStatus::NoDevice);
    EXPECT_TRUE(world.sink->WaitUntilIdle(kPatience)) << "the drain thread has ended";
    EXPECT_EQ(world.sink->Counts().transfersCompleted, completed);

    world.id = world.bus.Plug(world.board);
    world.OpenHandle();
    const DrainCounts counts = world.sink->Counts();
    EXPECT_EQ(counts.transfersCompleted, 0u);
    EXPECT_EQ(counts.rateHz, 0) << "the clock stops with the power";
    EXPECT_EQ(world.sink->Heard().Summary().decoder.frames, 0u);
    world.ProgramClock(44100);
    ASSERT_TRUE(world.Stream(block).Wait(kPatience));
    EXPECT_EQ(world.sink->Heard().Summary().decoder.frames, 192u);
    EXPECT_EQ(world.sink->Counts().underruns, 0u);
}

TEST(DrainingStreamSink, ASinkDestroyedWithTransfersQueuedEndsThemAndItsThread) {
    auto trace = std::make_shared<TransferTrace>();
    testing::Bytes bytes(64, 0x00);
    auto transfer =
        std::make_shared<EmulatedTransfer>(trace, 1, kStreamEndpoint, std::nullopt, bytes);
    auto sink = std::make_unique<DrainingStreamSink>();
    sink->Take(transfer);  // the clock never runs
    sink.reset();
    EXPECT_EQ(transfer->Status(), TransferStatus::NoDevice);
}

}  // namespace
}  // namespace velmor8::sim
