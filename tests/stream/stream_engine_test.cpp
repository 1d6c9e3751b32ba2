#include "stream/stream_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/stream/stream_world.h"

namespace velmor8::stream {
namespace {

using testing::Fills;
using testing::kSilence;
using testing::SequenceFeeder;
using testing::StreamWorld;
using testing::WaitFor;
using Board = StreamWorld::Board;

// The sender takes blocks 32 ahead of the oldest in flight; this is where block n of a
// stream goes out: after 32 + 32 * pass + slot blocks.
constexpr int kSlots = kSenderSlots;

TEST(StreamEngine, NothingGoesOutBeforeTheRingIsFullThenEveryBlockOnceAndInOrder) {
    for (int rate : {44100, 192000}) {
        SCOPED_TRACE(rate);
        StreamWorld world(rate);
        // Slower than the board, which takes every block at once: the sender must wait for
        // each refill instead of sending the lap before again.
        SequenceFeeder& feeder = world.Start(
            {.gateAt = kStreamBlockCount - 1, .pausePerBlock = std::chrono::microseconds(200)});
        ASSERT_TRUE(feeder.WaitAtGate());
        EXPECT_TRUE(world.StreamTransfers().empty());
        EXPECT_FALSE(world.state.StreamGo.IsSet());

        feeder.OpenGate();
        ASSERT_TRUE(WaitFor([&] { return feeder.Fills() >= 4 * kStreamBlockCount; }));
        world.Stop();

        const std::vector<int> sent = world.SentBlocks();
        ASSERT_GE(sent.size(), 3u * kStreamBlockCount);
        const int blocks = static_cast<int>(sent.size()) - 1;
        EXPECT_EQ(sent, Fills(blocks, {kSilence}));
        EXPECT_LE(blocks, feeder.Fills());
        EXPECT_EQ(feeder.Finishes(), 1);
        EXPECT_TRUE(feeder.SenderEndedBeforeFinish());
        EXPECT_FALSE(feeder.FeederFinishedBeforeFinish());
    }
}

TEST(StreamEngine, ABoardPlayingInRealTimeHearsEveryFrameInOrderThenSilence) {
    for (int rate : {44100, 192000}) {
        SCOPED_TRACE(rate);
        StreamWorld world(rate, Board::PlaysInRealTime);
        world.player->Heard().Record(std::size_t{1} << 20);
        world.ProgramClock();
        SequenceFeeder& feeder = world.Start();
        ASSERT_TRUE(WaitFor([&] { return world.player->Counts().transfersCompleted >= 100; }));
        world.Stop();
        ASSERT_TRUE(world.player->WaitUntilIdle(testing::kPatience));

        const std::vector<int> sent = world.SentBlocks();
        ASSERT_FALSE(sent.empty());
        const int blocks = static_cast<int>(sent.size()) - 1;
        EXPECT_EQ(sent, Fills(blocks, {kSilence}));
        // The board is slower than the feeder, so the end of the source never goes out.
        EXPECT_LT(blocks, feeder.Fills());

        std::vector<sim::Frame> expected;
        for (int fill = 0; fill < blocks; ++fill) {
            for (int f = 0; f < static_cast<int>(FramesPerBlock(rate)); ++f)
                expected.push_back(testing::SequenceFrame(fill, f));
        }
        expected.insert(expected.end(), FramesPerBlock(rate), sim::Frame{});
        EXPECT_EQ(world.player->Heard().RecordedFrames(), expected);
        const sim::HeardSummary heard = world.player->Heard().Summary();
        EXPECT_EQ(heard.decoder.wordSelectErrors, 0u);
        EXPECT_EQ(heard.decoder.skippedBytes, 0u);
        EXPECT_EQ(heard.decoder.differingPairs, 0u);
    }
}

TEST(StreamEngine, StopInTheMiddleOfAPassDrainsWhatThatPassBeganThenSilence) {
    for (int rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        StreamWorld world(rate, Board::TakesWhenAllowed);
        SequenceFeeder& feeder = world.Start();
        ASSERT_TRUE(world.gate->WaitUntilWaiting(kSlots));

        // The board takes blocks 0 to 4; their slots take blocks 32 to 36, and the sender
        // waits for block 5 while the feeder refills blocks 0 to 4 and waits in turn.
        constexpr int kSlot = 5;
        world.gate->Allow(kSlot);
        ASSERT_TRUE(WaitFor([&] {
            return world.state.ReadIndex.Load() == kSlot && world.state.WriteIndex.Load() == kSlot;
        }));
        ASSERT_TRUE(world.gate->WaitUntilWaiting(kSlots));

        world.running.Set(false);
        ASSERT_TRUE(WaitFor([&] { return world.state.FillingEnded.Load() != kStillFilling; }));
        world.gate->Open();
        world.engine.WaitUntilEnded();

        // Blocks 37 to 63 and the five refills were filled but never queued.
        EXPECT_EQ(feeder.Fills(), kStreamBlockCount + kSlot);
        EXPECT_EQ(world.SentBlocks(), Fills(kSlots + kSlot, {kSilence}));
    }
}

TEST(StreamEngine, ATransferTheBoardHasNotTakenKeepsItsBlockPastItsWait) {
    StreamWorld world(96000, Board::TakesWhenAllowed);
    world.Start();
    ASSERT_TRUE(world.gate->WaitUntilWaiting(kSlots));
    // Several of the sender's waits end meanwhile; none may free block 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTransferWaitMs + 100));
    EXPECT_EQ(world.state.ReadIndex.Load(), 0);
    EXPECT_EQ(world.state.WriteIndex.Load(), 0);
    EXPECT_TRUE(world.StreamTransfers().empty());
    const StreamBlock block0 = world.state.StreamRing.Block(0);
    EXPECT_EQ(world.FillOf({block0.begin(), block0.end()}), 0);

    // Once the board has it, the feeder refills the block with the next lap.
    world.gate->Allow(1);
    ASSERT_TRUE(WaitFor([&] { return world.state.WriteIndex.Load() == 1; }));
    EXPECT_EQ(world.FillOf({block0.begin(), block0.end()}), kStreamBlockCount);
    EXPECT_EQ(world.SentBlocks(), Fills(1));
}

TEST(StreamEngine, AStopWhileTheBoardTakesNothingStillEnds) {
    StreamWorld world(96000, Board::TakesWhenAllowed);
    world.Start();
    ASSERT_TRUE(world.gate->WaitUntilWaiting(kSlots));
    world.Stop();
    EXPECT_TRUE(world.state.SenderFinished.IsSet());
    EXPECT_EQ(world.TransfersWith(link::TransferStatus::Cancelled), std::size_t{kSlots});
    EXPECT_TRUE(world.SentBlocks().empty());
}

TEST(StreamEngine, AnUnplugEndsTheSenderAtOnceAndTheFeederOnItsFlag) {
    StreamWorld world(192000, Board::TakesWhenAllowed);
    world.Start();
    ASSERT_TRUE(world.gate->WaitUntilWaiting(kSlots));
    constexpr int kTaken = 40;
    world.gate->Allow(kTaken);
    ASSERT_TRUE(WaitFor([&] { return world.state.ReadIndex.Load() == kTaken; }));
    ASSERT_TRUE(world.gate->WaitUntilWaiting(kSlots));

    ASSERT_TRUE(world.bus.Unplug(world.id));
    ASSERT_TRUE(WaitFor([&] { return world.state.SenderFinished.IsSet(); }));
    EXPECT_TRUE(world.StreamEndpoint().DeviceGone());
    // The feeder runs on until its owner, told of the unplug, clears its flag.
    EXPECT_FALSE(world.state.FeederFinished.IsSet());
    world.Stop();

    // The 32 in flight ended with the board (or were cancelled as it went); nothing after.
    EXPECT_EQ(world.SentBlocks(), Fills(kTaken));
    EXPECT_EQ(world.StreamTransfers().size(), std::size_t{kTaken + kSlots});
}

TEST(StreamEngine, AStreamThatEndsBeforeTheRingIsFullSendsAllItFilledThenSilence) {
    struct Case {
        int sourceBlocks;  // -1: endless
        int stopAtFill;    // -1: no stop; the stop cuts this fill short
        int sent;
    };
    for (const Case& c : {Case{1, -1, 1}, Case{5, -1, 5}, Case{32, -1, 32}, Case{33, -1, 33},
                          Case{63, -1, 63}, Case{-1, 10, 10}, Case{-1, 40, 40}}) {
        SCOPED_TRACE(::testing::Message() << c.sourceBlocks << " " << c.stopAtFill);
        StreamWorld world(44100);
        SequenceFeeder& feeder =
            world.Start({.sourceBlocks = c.sourceBlocks, .gateAt = c.stopAtFill});
        if (c.stopAtFill >= 0) {
            ASSERT_TRUE(feeder.WaitAtGate());
            world.running.Set(false);
            feeder.OpenGate();
        }
        world.engine.WaitUntilEnded();
        EXPECT_EQ(world.SentBlocks(), Fills(c.sent, {kSilence}));
        EXPECT_TRUE(feeder.SenderEndedBeforeFinish());
    }
}

// The source runs out while up to 32 filled blocks wait behind the 32 in flight: all of them
// still go out, in order, then the silence block.
TEST(StreamEngine, ASourceThatEndsAfterTheRingIsFullSendsEveryBlockThenSilence) {
    struct Case {
        int sourceBlocks;
        Board board;
    };
    for (const Case& c : {Case{64, Board::TakesEverything}, Case{65, Board::TakesEverything},
                          Case{96, Board::TakesEverything}, Case{97, Board::TakesEverything},
                          Case{100, Board::PlaysInRealTime}, Case{129, Board::PlaysInRealTime}}) {
        SCOPED_TRACE(c.sourceBlocks);
        StreamWorld world(192000, c.board);
        world.ProgramClock();
        SequenceFeeder& feeder = world.Start({.sourceBlocks = c.sourceBlocks});
        world.engine.WaitUntilEnded();
        EXPECT_EQ(world.SentBlocks(), Fills(c.sourceBlocks, {kSilence}));
        EXPECT_EQ(feeder.Fills(), c.sourceBlocks);
    }
}

TEST(StreamEngine, TheSilenceGoesOutWholeEvenAfterAShortTransfer) {
    StreamWorld world(96000, Board::TakesWhenAllowed);
    world.gate->MoveAtMost(kStreamBlockBytes / 2);
    world.gate->Open();
    world.Start({.sourceBlocks = 3});
    world.engine.WaitUntilEnded();
    const std::vector<sim::TraceEntry> transfers = world.StreamTransfers();
    ASSERT_EQ(transfers.size(), 4u);
    EXPECT_EQ(world.FillOf(transfers.back().bytes), kSilence);
    EXPECT_EQ(transfers.back().bytes.size(), kStreamBlockBytes);
}

TEST(StreamEngine, AStopCuttingShortTheFirstBlockSendsNothing) {
    StreamWorld world;
    SequenceFeeder& feeder = world.Start({.gateAt = 0});
    ASSERT_TRUE(feeder.WaitAtGate());
    world.running.Set(false);
    feeder.OpenGate();
    world.engine.WaitUntilEnded();
    EXPECT_TRUE(world.StreamTransfers().empty());
    EXPECT_EQ(feeder.Finishes(), 1);
}

TEST(StreamEngine, AStopJustAsTheRingFillsSendsTheFirst32BlocksAndNoSilence) {
    // The feeder sets StreamGo and clears it again at once; the sender must not miss the end.
    StreamWorld world;
    SequenceFeeder& feeder =
        world.Start({.gateAt = kStreamBlockCount - 1, .stopInterruptsGatedBlock = false});
    ASSERT_TRUE(feeder.WaitAtGate());
    world.running.Set(false);
    feeder.OpenGate();
    world.engine.WaitUntilEnded();
    EXPECT_EQ(feeder.Fills(), kStreamBlockCount);
    EXPECT_EQ(world.SentBlocks(), Fills(kSlots));
}

TEST(StreamEngine, EachStreamStartsFromAResetRingAndAStopAtOnceStillWaitsForIt) {
    StreamWorld world;
    SequenceFeeder& first = world.Start({.gateAt = 1});
    // The flags were reset before the threads started, so this stop finds the stream running
    // and waits for its end, whether or not the feeder has begun.
    EXPECT_FALSE(world.state.FeederFinished.IsSet());
    world.running.Set(false);
    first.OpenGate();
    world.engine.WaitUntilEnded();

    world.Start({.sourceBlocks = 3});
    world.engine.WaitUntilEnded();
    EXPECT_EQ(world.SentBlocks(), (std::vector<int>{0, kSilence, 0, 1, 2, kSilence}));
}

}  // namespace
}  // namespace velmor8::stream
