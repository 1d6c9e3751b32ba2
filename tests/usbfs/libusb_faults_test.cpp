// What goes wrong on a real bench, through the real libusb backend: a transfer that the board
// never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/usbfs/skipping_clock.h"
#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

using std::chrono::milliseconds;

TEST(LibusbFaults, ATransferThatNeverCompletesIsGivenUpAfterTenSecondsAndTheProgramGoesOn) {
    for (std::uint8_t endpoint : {sim::kCommandEndpoint, sim::kReplyEndpoint}) {
        SCOPED_TRACE(int{endpoint});
        UsbfsWorld usbfs;
        FaultWorld& world = usbfs.world;
        usbfs.Start();
        ASSERT_TRUE(world.bus.FreezeEndpoint(world.boardId, endpoint));
        world.time.ClearSleeps();
        const std::size_t skippedBefore = SkippedWaits().size();

        world.controller->OnVolumeSlider(2, 150);
        // One give-up of ten seconds (skipped, not spent) and the echo's wait, nothing longer.
        const std::vector<milliseconds> skipped = SkippedWaits();
        EXPECT_EQ(std::vector<milliseconds>(skipped.begin() + skippedBefore, skipped.end()),
                  std::vector<milliseconds>{milliseconds(10'000)});
        EXPECT_EQ(world.time.Sleeps(), std::vector<int>{25});
        EXPECT_EQ(world.LastStatusOn(endpoint), link::TransferStatus::Cancelled);
        EXPECT_TRUE(world.messages.Texts().empty());
        EXPECT_EQ(world.state.TrimPosition[2], 150);
        world.ExpectBoardWithKnownDac();

        // The user pulls the board and plugs it back in.
        const core::RegisterImage image = world.state.RegisterImage;
        world.UnplugBoard();
        world.ExpectTheBoardComesBackWith(image);
        world.ExpectAChangeGoesThrough(170);
        world.ExpectSettingsIntactAfterShutdown();
    }
}

}  // namespace
}  // namespace velmor8::testing::usbfs
