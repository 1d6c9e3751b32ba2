// What goes wrong on a real bench, through the real libusb backend: a transfer that the board
// never answers, and a board that answers none.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "cli/tool.h"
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
        world.ExpectBoardNotAnswering();

        // The user pulls the board and plugs it back in.
        const core::RegisterImage image = world.state.RegisterImage;
        world.UnplugBoard();
        world.ExpectTheBoardComesBackWith(image);
        world.ExpectAChangeGoesThrough(170);
        world.ExpectSettingsIntactAfterShutdown();
    }
}

// A board that enumerates but never completes a transfer, through libusb: the window's start
// costs one give-up (skipped, not spent) and shows the board as not answering, its close sends
// nothing; the tool's show ends after the same one give-up with exit 1 and says why.
TEST(LibusbFaults, ABoardThatNeverAnswersCostsOneGiveUpInTheWindowAndInTheTool) {
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    for (const std::uint8_t endpoint : {sim::kCommandEndpoint, sim::kReplyEndpoint})
        ASSERT_TRUE(world.bus.FreezeEndpoint(world.boardId, endpoint));
    const std::size_t skippedBefore = SkippedWaits().size();
    usbfs.Start();
    EXPECT_EQ(SkippedWaits().size(), skippedBefore + 1);
    world.ExpectBoardNotAnswering();
    const std::size_t mark = world.TraceMark();
    world.ExpectSettingsIntactAfterShutdown();
    EXPECT_EQ(world.TraceMark(), mark);
    EXPECT_EQ(SkippedWaits().size(), skippedBefore + 1);
    world.EndProgram();

    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console(out, err, in, false, false);
    const std::vector<std::string> show{"show"};
    EXPECT_EQ(
        cli::RunCommand(cli::ParseInvocation(show).invocation, *usbfs.libusb, world.time, console)
            .status,
        cli::ExitStatus::Failed);
    EXPECT_EQ(err.str(), "velmor8ctl: the board does not answer\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(SkippedWaits().size(), skippedBefore + 2);
}

}  // namespace
}  // namespace velmor8::testing::usbfs
