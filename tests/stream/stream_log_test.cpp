// What a stream tells the diagnostic log: its start and end, a feeder that falls behind, and a
// board that runs out of audio because of it, against a board that plays in real time and
// counts its own underruns.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/stream/stream_world.h"
#include "tests/support/recording_log.h"

namespace velmor8::stream {
namespace {

using diag::Category;
using diag::Level;
using testing::RecordingLog;
using testing::SequenceFeeder;
using testing::StreamWorld;
using testing::WaitFor;

TEST(StreamLog, AFeederThatKeepsAheadLogsTheStreamAndNoWarning) {
    StreamWorld world(48000, StreamWorld::Board::PlaysInRealTime);
    world.ProgramClock();
    RecordingLog log;
    world.Start();
    ASSERT_TRUE(WaitFor([&] { return world.player->Counts().transfersCompleted >= 40; }));
    world.Stop();
    EXPECT_EQ(log.Texts(Category::Stream, Level::Info).front(), "a stream starts at 48000 Hz");
    EXPECT_TRUE(log.Has(Category::Stream, Level::Info, "the stream ends after "));
    EXPECT_EQ(log.Texts(Category::Stream, Level::Warning), std::vector<std::string>{});
}

TEST(StreamLog, AFeederThatFallsBehindIsLoggedAsItHappensAndTheBoardRunningDryToo) {
    StreamWorld world(192000, StreamWorld::Board::PlaysInRealTime);
    world.ProgramClock();
    RecordingLog log;
    SequenceFeeder& feeder = world.Start({.gateAt = 2 * kStreamBlockCount});
    ASSERT_TRUE(feeder.WaitAtGate());
    ASSERT_TRUE(WaitFor([&] {
        return log.Has(Category::Stream, Level::Warning, "the feeder fell behind: block ");
    })) << "told while the sender waits";
    // At 192 kHz the 31 transfers still queued hold 124 ms of audio.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    feeder.OpenGate();
    ASSERT_TRUE(WaitFor(
        [&] { return log.Has(Category::Stream, Level::Warning, "the board ran out of audio"); }));
    world.Stop();

    EXPECT_GT(world.player->Counts().underruns, 0u) << "the board heard the gap the log tells of";
    EXPECT_TRUE(log.Has(Category::Stream, Level::Warning, "times in this stream, the longest"));
}

}  // namespace
}  // namespace velmor8::stream
