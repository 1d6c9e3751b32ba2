#include "demo/demo_world.h"

#include <gtest/gtest.h>

#include "sim/board_firmware_image.h"
#include "tests/firmware/downloader_world.h"

namespace velmor8::demo {
namespace {

TEST(DemoWorld, EachBoardComesUpAsItWasShipped) {
    struct Case {
        DemoBoard board;
        sim::BridgeRuns runs;
        const char* version;  // of the board firmware, when it runs
    };
    const Case cases[] = {
        {DemoBoard::VmdA, sim::BridgeRuns::BoardFirmware, kFactoryFirmwareVersion},
        {DemoBoard::OldFirmware, sim::BridgeRuns::BoardFirmware, kOldFirmwareVersion},
        {DemoBoard::Blank, sim::BridgeRuns::DefaultDevice, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DemoBoardName(c.board));
        DemoWorld world(c.board);
        ASSERT_NE(world.PluggedBridge(), nullptr);
        EXPECT_EQ(world.PluggedBridge()->Runs(), c.runs);
        EXPECT_EQ(world.Firmware() != nullptr, c.version != nullptr);
        if (c.version) {
            EXPECT_EQ(world.Firmware()->Options().versionText, c.version);
        }
    }
    DemoWorld empty(DemoBoard::None);
    EXPECT_EQ(empty.PluggedBridge(), nullptr);
    EXPECT_EQ(empty.Bus().DeviceCount(), 0);
}

// What the downloader writes into a board stays in it while other boards come and go, and
// every later power-up boots it; the other boards keep what they had.
TEST(DemoWorld, ABoardKeepsWhatItsEepromWasGivenForTheWholeRun) {
    DemoWorld world(DemoBoard::VmdA);
    testing::ReportPump pump;
    firmware::Downloader downloader(
        world.Bus(), firmware::FirmwareFile{sim::BoardFirmwareImage(0x7215, "7.7")}, pump);
    downloader.FillList();
    ASSERT_TRUE(downloader.Start());
    pump.RunToEnd(downloader);
    ASSERT_EQ(downloader.Rows()[0].state, firmware::RowState::Finished);

    world.Plug(DemoBoard::VmdB);
    EXPECT_EQ(world.Firmware()->Options().versionText, kFactoryFirmwareVersion);
    world.Unplug();
    world.Plug(DemoBoard::VmdA);
    EXPECT_EQ(world.Firmware()->Options().versionText, "7.7");
    EXPECT_EQ(world.Firmware()->Options().dac, sim::DacKind::VmdA);
    world.Plug(DemoBoard::VmdB);
    EXPECT_EQ(world.Firmware()->Options().dac, sim::DacKind::VmdB);
    EXPECT_EQ(world.Bus().DeviceCount(), 1);
}

}  // namespace
}  // namespace velmor8::demo
