// Every transfer of the main window's start-up, its controls, a power cycle and its shutdown
// on each demo board, and of an upgrade the old firmware's question starts, in order and byte
// for byte, held against the golden traces in tests/golden/: how the window reaches its board
// may change underneath, what the board gets may not.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <sstream>

#include "core/main_window_ids.h"
#include "persist/config_file.h"
#include "sim/transfer_trace.h"
#include "tests/support/pinned_trace.h"
#include "tests/ui/demo_windows.h"

namespace velmor8::testing {
namespace {

using demo::DemoBoard;

// The window's timers do not run in these tests: its probe timer ticks here while it would.
constexpr int kMostTicks = 10;

std::vector<std::string> Pinned(DemoWindows& demo) {
    std::stringstream lines;
    for (const sim::TraceEntry& entry : demo.world.Bus().Trace().Entries())
        lines << sim::ToJsonLine(entry) << '\n';
    return PinnedLines(lines, StreamPin::LeftOut);
}

void StartUp(DemoWindows& demo) {
    demo.world.Bus().Trace().SetKeepInMemory(true);
    demo.Open();
    DeliverEverything();
    for (int tick = 0; tick < kMostTicks && demo.window->DetectTimer().isActive(); ++tick)
        demo.Tick();
}

void Click(DemoWindows& demo, int id) {
    qobject_cast<QAbstractButton*>(demo.window->Control(id))->click();
}

void Slide(DemoWindows& demo, int id, int position) {
    qobject_cast<QSlider*>(demo.window->Control(id))->setValue(position);
}

void DirectAccess(DemoWindows& demo, int address, int data, bool write) {
    qobject_cast<QLineEdit*>(demo.window->Control(core::IDC_ADDRESS))
        ->setText(QString::number(address));
    qobject_cast<QLineEdit*>(demo.window->Control(core::IDC_DATA))->setText(QString::number(data));
    if (write)
        demo.window->Controller().OnWriteRegister();
    else
        demo.window->Controller().OnReadRegister();
}

// What a user does with the board controls, each control once or twice.
void UseTheControls(DemoWindows& demo) {
    Slide(demo, core::kVolumeSliderIds[2], 100);
    Click(demo, core::IDC_LOCK_ALL_TRIMS);  // unlocked
    Slide(demo, core::kVolumeSliderIds[5], 40);
    Click(demo, core::kLockTrimsIds[2]);  // channels 5 and 6 meet, nothing sent
    Slide(demo, core::kVolumeSliderIds[4], 60);
    Click(demo, core::kPolarityBoxIds[1]);
    Click(demo, core::IDC_MUTE_DACS);
    Click(demo, core::IDC_MUTE_DACS);
    Click(demo, core::IDC_AUTOMUTE_CHANGE);
    Slide(demo, core::IDC_THRESHOLD_SLIDER, 90);
    Slide(demo, core::IDC_TIME_SLIDER, 17);
    Click(demo, core::IDC_AUTOMUTE_CHANGE);
    Click(demo, core::IDC_DEFAULT_2CH);
    Click(demo, core::IDC_LOCK_ALL_TRIMS);  // locked again
    Click(demo, core::IDC_DSD_DEFAULTS);
    DirectAccess(demo, 13, 0x5A, true);
    DirectAccess(demo, 10, 0, false);
    Click(demo, core::IDC_DEFAULT);
}

void PowerCycle(DemoWindows& demo) {
    demo.Button("Power cycle").click();
    DeliverEverything();
    for (int tick = 0; tick < kMostTicks && demo.window->DetectTimer().isActive(); ++tick)
        demo.Tick();
}

TEST(WindowTraces, StartUpAndShutdownOnEachDemoBoard) {
    const std::pair<DemoBoard, const char*> boards[] = {
        {DemoBoard::VmdA, "vmd-a"},          {DemoBoard::VmdB, "vmd-b"},
        {DemoBoard::Detecting, "detecting"}, {DemoBoard::OldFirmware, "old-firmware"},
        {DemoBoard::Blank, "blank"},         {DemoBoard::None, "none"},
    };
    for (const auto& [board, name] : boards) {
        SCOPED_TRACE(name);
        DemoWindows demo(board);
        StartUp(demo);
        Click(demo, core::IDC_CLOSE);
        ExpectPinned(std::string("window-start-") + name, Pinned(demo));
    }
}

TEST(WindowTraces, TheControlsAPowerCycleAndShutdown) {
    const std::pair<DemoBoard, const char*> boards[] = {
        {DemoBoard::VmdA, "vmd-a"},
        {DemoBoard::VmdB, "vmd-b"},
        {DemoBoard::Detecting, "detecting"},
    };
    for (const auto& [board, name] : boards) {
        SCOPED_TRACE(name);
        DemoWindows demo(board);
        StartUp(demo);
        UseTheControls(demo);
        PowerCycle(demo);
        Slide(demo, core::kVolumeSliderIds[0], 12);
        Click(demo, core::IDC_CLOSE);
        ExpectPinned(std::string("window-controls-") + name, Pinned(demo));
    }
}

TEST(WindowTraces, AStartWithASettingsFile) {
    persist::ConfigRecord locked;
    locked.TrimPosition = {0, 256, 10, 200, 0, 256, 7, 99};
    locked.Registers = {0xE8, 0x04, 0x1F, 0x9D, 0x23, 0x0F, 0x03, 0x50, 0x78};  // muted
    locked.LockAllState = true;
    persist::ConfigRecord pairs = locked;
    pairs.LockAllState = false;
    pairs.GroupLock = {true, false, true, false};
    pairs.Registers[2] = 0x1E;
    pairs.AdvancedMode = true;
    const std::tuple<DemoBoard, const char*, persist::ConfigRecord> starts[] = {
        {DemoBoard::VmdA, "locked-vmd-a", locked},
        {DemoBoard::VmdB, "pairs-vmd-b", pairs},
    };
    for (const auto& [board, name, record] : starts) {
        SCOPED_TRACE(name);
        DemoWindows demo(board);
        ASSERT_TRUE(persist::SaveConfiguration(demo.startDirectory, record));
        StartUp(demo);
        Slide(demo, core::kVolumeSliderIds[7], 30);
        Click(demo, core::IDC_CLOSE);
        ExpectPinned(std::string("window-settings-") + name, Pinned(demo));
    }
}

TEST(WindowTraces, AnUpgradeFromTheOldFirmwaresQuestion) {
    DemoWindows demo(DemoBoard::OldFirmware);
    bool programmed = false;
    demo.UpgradeAtTheQuestion([&](ui::CDownloaderDlg& dialog) {
        RunToEnd(dialog);
        demo.MouseClick("Power cycle");
        DeliverEverything();
        programmed = true;
        dialog.CloseButton().click();
    });
    demo.world.Bus().Trace().SetKeepInMemory(true);
    demo.Open();
    demo.Show();
    DeliverEverything();
    ASSERT_TRUE(programmed);
    DeliverEverything();
    Slide(demo, core::kVolumeSliderIds[1], 77);
    Click(demo, core::IDC_CLOSE);
    ExpectPinned("window-upgrade-old-firmware", Pinned(demo));
}

}  // namespace
}  // namespace velmor8::testing
