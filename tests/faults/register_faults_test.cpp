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
        // The board is still on the bus, so the line still says so.
        world.ExpectBoardWithKnownDac();

        // The user pulls the board and plugs it back in before the window looks.
        const core::RegisterImage image = world.state.RegisterImage;
        world.UnplugBoard();
        world.ExpectTheBoardComesBackWith(image);
        world.ExpectAChangeGoesThrough(170);
        world.ExpectSettingsIntactAfterShutdown();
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
