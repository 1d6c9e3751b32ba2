// The window on a bench of demo boards: the first board when none is named, named in the title
// where there are others, the one --device names and no other, and an upgrade of that board's
// bridge alone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <set>

#include "core/main_window_ids.h"
#include "tests/ui/demo_windows.h"

namespace velmor8::testing {
namespace {

using demo::DemoBoard;
using Bytes = std::vector<std::uint8_t>;

std::string Title(const DemoWindows& demo) {
    return demo.window->windowTitle().toStdString();
}

std::set<sim::DeviceId> DevicesReached(DemoWindows& demo) {
    std::set<sim::DeviceId> devices;
    for (const sim::TraceEntry& entry : demo.world.Bus().Trace().Entries())
        devices.insert(entry.device);
    return devices;
}

// The emulated board window's choice of port, as the user makes it.
void ChoosePort(DemoWindows& demo, int port) {
    for (QComboBox* box : demo.boardWindow->findChildren<QComboBox*>()) {
        if (box->count() > 0 && box->itemText(0) == "1-1") {
            box->setCurrentIndex(port);
            return;
        }
    }
    ADD_FAILURE() << "no choice of port";
}

TEST(BoardNames, TheWindowTakesTheFirstBoardAndNamesItWhileThereAreOthers) {
    DemoWindows alone(DemoBoard::VmdA);
    alone.Open();
    EXPECT_EQ(Title(alone), "Velmor8");

    DemoWindows bench(std::vector{DemoBoard::VmdB, DemoBoard::VmdA});
    bench.world.Bus().Trace().SetKeepInMemory(true);
    bench.Open();
    EXPECT_EQ(bench.StatusLine(), "USB Connection Established, DAC VMD-B");
    EXPECT_EQ(Title(bench), "Velmor8 (1-1)");
    EXPECT_EQ(DevicesReached(bench), std::set<sim::DeviceId>{bench.world.PluggedDevice(0)});

    // The other board goes: the one left needs no name.
    bench.world.Unplug(1);
    DeliverEverything();
    EXPECT_EQ(bench.StatusLine(), "USB Connection Established, DAC VMD-B");
    EXPECT_EQ(Title(bench), "Velmor8");
    bench.world.Unplug(0);
    DeliverEverything();
    EXPECT_EQ(bench.StatusLine(), "USB Device Not Found");
    EXPECT_EQ(Title(bench), "Velmor8");
}

TEST(BoardNames, DeviceKeepsTheWindowToTheBoardNamedThroughItsComingAndGoing) {
    DemoWindows demo(std::vector{DemoBoard::VmdA, DemoBoard::VmdB});
    demo.world.Bus().Trace().SetKeepInMemory(true);
    demo.Open("1-2");
    EXPECT_EQ(demo.StatusLine(), "USB Connection Established, DAC VMD-B");
    EXPECT_EQ(Title(demo), "Velmor8 (1-2)");
    qobject_cast<QSlider*>(demo.window->Control(core::kVolumeSliderIds[0]))->setValue(30);

    // Without its board the window does not take the other one.
    demo.world.Unplug(1);
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), "USB Device Not Found");
    EXPECT_EQ(Title(demo), "Velmor8 (1-2)");  // what it waits for
    demo.world.Plug(DemoBoard::VmdB, 1);
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), "USB Connection Established, DAC VMD-B");
    EXPECT_EQ(Title(demo), "Velmor8 (1-2)");
    // The first board was never sent anything.
    const std::set<sim::DeviceId> reached = DevicesReached(demo);
    EXPECT_FALSE(reached.contains(demo.world.PluggedDevice(0)));
    EXPECT_TRUE(reached.contains(demo.world.PluggedDevice(1)));
}

TEST(BoardNames, AWindowForOneBoardUpgradesThatBoardsBridgeAlone) {
    DemoWindows demo(std::vector{DemoBoard::OldFirmware, DemoBoard::OldFirmware});
    const Bytes untouched = demo.world.PluggedBridge(0)->EepromContent();
    bool programmed = false;
    demo.UpgradeAtTheQuestion([&](ui::CDownloaderDlg& dialog) {
        EXPECT_EQ(dialog.Model().Count(), 1);
        RunToEnd(dialog);
        EXPECT_EQ(dialog.Model().Rows()[0].status, "Finished, need power cycle");
        ChoosePort(demo, 1);
        EXPECT_TRUE(demo.AsksForPowerCycle());
        demo.MouseClick("Power cycle");
        DeliverEverything();
        EXPECT_EQ(dialog.Model().Count(), 1);
        programmed = true;
        dialog.CloseButton().click();
    });
    demo.Open("1-2");
    demo.Show();
    DeliverEverything();
    ASSERT_TRUE(programmed);
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), "USB Connection Established, DAC VMD-A");
    EXPECT_EQ(demo.world.PluggedBridge(0)->EepromContent(), untouched);
    EXPECT_NE(demo.world.PluggedBridge(1)->EepromContent(), untouched);
    // The board window shows each port's own board.
    ChoosePort(demo, 0);
    EXPECT_EQ(demo.Fact("Bridge:"), "Old board firmware 0.9");
    ChoosePort(demo, 1);
    EXPECT_EQ(demo.Fact("Bridge:"), std::string("Board firmware ") + demo::kDemoFirmwareVersion);
}

}  // namespace
}  // namespace velmor8::testing
