// Faults while the program talks to the DAC: the cable pulled during a register block, a
// transfer that never completes, and a reply endpoint that stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/faults/fault_world.h"

namespace velmor8::testing {
namespace {

using std::chrono::milliseconds;

TEST(RegisterFaults, UnplugDuringTheWaitForABlocksEcho) {
    FaultWorld world;
    world.Start();
    world.ExpectBoardWithKnownDac();

    world.time.During(25, 1, [&] { world.UnplugBoard(); });
    world.controller->OnVolumeSlider(2, 150);
    ASSERT_FALSE(world.time.CuePending());
    // No echo came back, which is not an echo that differs: no message.
    EXPECT_EQ(world.LastStatusOn(sim::kReplyEndpoint), link::TransferStatus::NoDevice);
    EXPECT_TRUE(world.messages.Texts().empty());
    const core::RegisterImage image = world.state.RegisterImage;
    EXPECT_EQ(world.state.TrimPosition[2], 150);

    world.DeliverDeviceChanges();
    world.ExpectNoBoard();
    EXPECT_EQ(world.state.RegisterImage, image);

    // Plugged in again, the board gets the whole image, the change included, in one block.
    world.ExpectTheBoardComesBackWith(image);
    world.ExpectAChangeGoesThrough(170);
    world.ExpectSettingsIntactAfterShutdown();
}

TEST(RegisterFaults, ATransferThatNeverCompletesIsGivenUpAfterTenSeconds) {
    for (std::uint8_t endpoint : {sim::kCommandEndpoint, sim::kReplyEndpoint}) {
        SCOPED_TRACE(int{endpoint});
        FaultWorld world;
        world.Start();
        ASSERT_TRUE(world.bus.FreezeEndpoint(world.boardId, endpoint));
        world.time.ClearSleeps();

        world.controller->OnVolumeSlider(2, 150);
        // One give-up of ten seconds and the echo's wait, nothing longer.
        EXPECT_EQ(world.bus.FrozenWaits(world.boardId),
                  std::vector<milliseconds>{milliseconds(10'000)});
        EXPECT_EQ(world.time.Sleeps(), std::vector<int>{25});
        EXPECT_EQ(world.LastStatusOn(endpoint), link::TransferStatus::Cancelled);
        EXPECT_TRUE(world.messages.Texts().empty());
        EXPECT_EQ(world.state.TrimPosition[2], 150);
        // The board is still on the bus, but another ten seconds for every change would
        // freeze the window: it is shown as not answering and sent nothing more.
        world.ExpectBoardNotAnswering();
        EXPECT_EQ(world.bus.FrozenWaits(world.boardId).size(), 1u);

        // The user pulls the board and plugs it back in before the window looks.
        const core::RegisterImage image = world.state.RegisterImage;
        world.UnplugBoard();
        world.ExpectTheBoardComesBackWith(image);
        world.ExpectAChangeGoesThrough(170);
        world.ExpectSettingsIntactAfterShutdown();
    }
}

// A board that enumerates but never completes a transfer. The start costs one give-up, not
// one for each packet of the connection and then two for every probe, for ever: the window
// shows the board as not answering and sends it nothing more. It closes at once, its settings
// saved; or, the board pulled and plugged in again, it connects as to any board.
TEST(RegisterFaults, ABoardThatNeverAnswersCostsTheStartOneGiveUpAndNothingMore) {
    for (const bool replugged : {false, true}) {
        SCOPED_TRACE(replugged ? "plugged in again" : "closed");
        FaultWorld world;
        for (const std::uint8_t endpoint : {sim::kCommandEndpoint, sim::kReplyEndpoint})
            ASSERT_TRUE(world.bus.FreezeEndpoint(world.boardId, endpoint));
        world.Start();
        EXPECT_EQ(world.bus.FrozenWaits(world.boardId),
                  std::vector<milliseconds>{milliseconds(10'000)});
        world.ExpectBoardNotAnswering();
        EXPECT_TRUE(world.messages.Texts().empty());
        if (replugged) {
            const core::RegisterImage image = world.state.RegisterImage;
            world.UnplugBoard();
            world.DeliverDeviceChanges();
            world.ExpectNoBoard();
            world.ExpectTheBoardComesBackWith(image);
            world.ExpectAChangeGoesThrough(170);
        }
        const std::size_t mark = world.TraceMark();
        world.time.ClearSleeps();
        world.ExpectSettingsIntactAfterShutdown();
        EXPECT_EQ(world.TraceMark(), mark);
        EXPECT_TRUE(world.time.Sleeps().empty());
        EXPECT_EQ(world.bus.FrozenWaits(world.boardId).size(), replugged ? 0u : 1u);
    }
}

TEST(RegisterFaults, AStallingReplyEndpointLeavesTheDacUndetectedUntilThePowerCycle) {
    // The offsets' reply comes; from the probe's on, every read stalls.
    FaultWorld world({.replyHaltsAtRead = 2});
    world.Start();
    const core::RegisterImage image = world.state.RegisterImage;
    EXPECT_TRUE(world.controller->IsConnected());
    EXPECT_EQ(world.view.Text(core::IDC_STATUS_LINE), kDetectingLine);
    EXPECT_EQ(world.view.m_timerPeriod, 200);
    for (int id : kBoardControlSample)
        EXPECT_FALSE(world.view.IsEnabled(id)) << id;

    for (int tick = 0; tick < 5; ++tick)
        world.controller->OnTimer();
    EXPECT_EQ(world.LastStatusOn(sim::kReplyEndpoint), link::TransferStatus::Stalled);
    EXPECT_EQ(world.view.Text(core::IDC_STATUS_LINE), kDetectingLine);
    EXPECT_EQ(world.view.m_timerPeriod, 200);
    EXPECT_TRUE(world.BlocksSince(0).empty());
    EXPECT_TRUE(world.messages.Texts().empty());
    EXPECT_EQ(world.state.RegisterImage, image);

    // Unplugged and plugged in again, the board starts afresh and answers.
    world.UnplugBoard();
    world.ExpectTheBoardComesBackWith(image);
    world.ExpectAChangeGoesThrough(170);
    world.ExpectSettingsIntactAfterShutdown();
}

}  // namespace
}  // namespace velmor8::testing
