// Firmware upgrades in demo mode, as a user makes them: the demo firmware file from the
// folder the file dialog opens in, the downloader, a power cycle with the mouse on the
// emulated board window while the downloader is open, and the main window afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <chrono>
#include <fstream>

#include "core/main_window_ids.h"
#include "firmware/downloader.h"
#include "sim/board_firmware_image.h"
#include "sim/boot_image.h"
#include "tests/ui/demo_windows.h"
#include "ui/about_dialog.h"
#include "ui/board_window_access.h"
#include "ui/downloader_dialog.h"
#include "ui/firmware_upgrade.h"

namespace velmor8::testing {
namespace {

using demo::DemoBoard;
using Bytes = std::vector<std::uint8_t>;

const char* const kConnected = "USB Connection Established, DAC VMD-A";
const char* const kNotFound = "USB Device Not Found";
const char* const kFinished = "Finished, need power cycle";
const char* const kRunning = "Running velmor8";

const firmware::DeviceRow& Row(const ui::CDownloaderDlg& dialog) {
    return dialog.Model().Rows()[0];
}

std::optional<std::filesystem::path> DemoFileIn(const std::filesystem::path& folder) {
    return folder / demo::kDemoFirmwareFileName;
}

void ClickFirmware(DemoWindows& demo) {
    qobject_cast<QAbstractButton*>(demo.window->Control(core::IDC_FIRMWARE))->click();
}

// The About box's line for the board, as it shows when the user opens it now.
std::string AboutBoxBoardLine(DemoWindows& demo) {
    std::string line;
    QTimer::singleShot(0, [&] {
        auto* about = dynamic_cast<ui::CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        line = about->BoardLine().text().toStdString();
        about->accept();
    });
    qobject_cast<QAbstractButton*>(demo.window->Control(core::IDC_ABOUT))->click();
    return line;
}

// The user's power cycle while the downloader shows: the row comes back as what the board
// booted.
void PowerCycle(DemoWindows& demo) {
    demo.MouseClick("Power cycle");
    DeliverEverything();
}

// Holds the board's endpoint 0 from inside the downloader's handling of the report with this
// progress, while the programming thread waits for that: the transfer the thread makes next
// stays in flight until the board goes.
class HoldAfterProgress final : public QObject {
public:
    HoldAfterProgress(ui::CDownloaderDlg& dialog, sim::EmulatedBus& bus, sim::DeviceId device,
                      int progress)
        : m_dialog(dialog), m_bus(bus), m_device(device), m_progress(progress) {
        dialog.installEventFilter(this);
    }
    ~HoldAfterProgress() override { m_dialog.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each report reaches the dialog as a queued call.
        if (m_held || watched != &m_dialog || event->type() != QEvent::MetaCall)
            return false;
        static_cast<QObject&>(m_dialog).event(event);
        if (m_dialog.Model().Count() > 0 && Row(m_dialog).progress == m_progress) {
            m_bus.HoldEndpoint(m_device, 0x00);
            m_held = true;
        }
        return true;
    }
    bool Waiting() const { return m_held && m_bus.WaitUntilHeld(m_device, 0x00, {}); }

private:
    ui::CDownloaderDlg& m_dialog;
    sim::EmulatedBus& m_bus;
    const sim::DeviceId m_device;
    const int m_progress;
    bool m_held = false;
};

TEST(DemoUpgrade, EveryDemoBoardTakesTheDemoFirmwareAndConnectsAfterItsPowerCycle) {
    struct Case {
        DemoBoard board;
        const char* statusBefore;
        const char* versionBefore;
        bool asked;  // the old firmware's question starts the upgrade, "Firmware" the others'
    };
    const Case cases[] = {
        {DemoBoard::OldFirmware, "Old velmor8", "N/A", true},
        {DemoBoard::Blank, "Blank", "N/A", false},
        {DemoBoard::VmdA, kRunning, demo::kFactoryFirmwareVersion, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusBefore);
        DemoWindows demo(c.board);
        demo.chooser.pick = DemoFileIn;
        bool programmed = false;
        const auto steps = [&](ui::CDownloaderDlg& dialog) {
            EXPECT_EQ(Row(dialog).status, c.statusBefore);
            EXPECT_EQ(Row(dialog).version, c.versionBefore);
            // The file it writes, with what it holds.
            EXPECT_EQ(dialog.FileLine().text().toStdString(),
                      std::string("Writes velmor8-demo.iic: Velmor8 board firmware ") +
                          demo::kDemoFirmwareVersion + " (0908/7215), " +
                          std::to_string(dialog.Model().FileLength()) + " bytes");
            EXPECT_FALSE(dialog.NextStep().isVisibleTo(&dialog));
            RunToEnd(dialog);
            EXPECT_EQ(Row(dialog).status, kFinished);
            EXPECT_TRUE(demo.AsksForPowerCycle());
            EXPECT_EQ(demo.Fact("Bridge:"), "Our loader, running from RAM");
            // What to do next, in the demo's words.
            EXPECT_TRUE(dialog.NextStep().isVisibleTo(&dialog));
            EXPECT_EQ(dialog.NextStep().text(), QString::fromLatin1(ui::kDemoPowerCycleAdvice));

            PowerCycle(demo);
            EXPECT_EQ(Row(dialog).status, kRunning);
            EXPECT_EQ(Row(dialog).version, demo::kDemoFirmwareVersion);
            EXPECT_EQ(dialog.NextStep().text(), QString::fromLatin1(ui::kRestartedAdvice));
            programmed = true;
            dialog.CloseButton().click();
        };
        if (c.asked) {
            demo.messages.AnswerNext(true);
            demo.messages.WhileAskingNext([&] { WhenDownloaderShows(steps); });
        }
        demo.Open();
        demo.Show();
        DeliverEverything();
        if (!c.asked) {
            WhenDownloaderShows(steps);
            ClickFirmware(demo);
        }
        ASSERT_TRUE(programmed);
        EXPECT_EQ(demo.chooser.openedIn, DemoWindows::DemoFirmwareFile().parent_path());

        DeliverEverything();
        EXPECT_EQ(demo.StatusLine(), kConnected);
        EXPECT_EQ(demo.messages.Texts().size(), c.asked ? 1u : 0u);
        // The fresh board got the image in the connection's one block.
        EXPECT_EQ(demo.world.Firmware()->DacRegisterContents()[8],
                  demo.state.RegisterImage[8] & 0xFF);
        EXPECT_FALSE(demo.AsksForPowerCycle());
        EXPECT_EQ(demo.Fact("Bridge:"),
                  std::string("Board firmware ") + demo::kDemoFirmwareVersion);
        EXPECT_EQ(demo.Fact("USB identity:"), "0908/7215");
        EXPECT_EQ(demo.Fact("Firmware version:"), demo::kDemoFirmwareVersion);
        EXPECT_EQ(AboutBoxBoardLine(demo),
                  std::string("Board firmware ") + demo::kDemoFirmwareVersion);
    }
}

// Closed before the power cycle, the downloader leaves a bridge that still shows its old
// identity: the main window does not ask to upgrade it again, and says what it waits for.
// Once the bridge has left the bus and come back, the question is asked again if it still
// runs old firmware.
TEST(DemoUpgrade, AJustProgrammedBridgeIsNotOfferedTheUpgradeAgainUntilItsPowerCycle) {
    DemoWindows demo(DemoBoard::OldFirmware);
    const Bytes oldAgain = sim::BoardFirmwareImage(0x7211, "0.9.1");
    demo.chooser.next = demo.startDirectory / "old-again.iic";
    std::ofstream(*demo.chooser.next, std::ios::binary)
        .write(reinterpret_cast<const char*>(oldAgain.data()),
               static_cast<std::streamsize>(oldAgain.size()));
    demo.messages.AnswerNext(true);
    demo.messages.WhileAskingNext([&] {
        WhenDownloaderShows([&](ui::CDownloaderDlg& dialog) {
            RunToEnd(dialog);
            EXPECT_EQ(Row(dialog).status, kFinished);
            dialog.CloseButton().click();
        });
    });
    demo.Open();
    demo.Show();
    DeliverEverything();
    ASSERT_EQ(demo.chooser.asked, 1);
    EXPECT_EQ(demo.messages.Texts().size(), 1u);
    EXPECT_TRUE(demo.window->Upgrade().AwaitingPowerCycle());
    EXPECT_EQ(demo.StatusLine(), ui::kAwaitingPowerCycleText);

    demo.messages.AnswerNext(false);
    PowerCycle(demo);
    EXPECT_FALSE(demo.window->Upgrade().AwaitingPowerCycle());
    EXPECT_EQ(demo.messages.Texts().size(), 2u);
    EXPECT_EQ(demo.messages.Texts().back(), ui::kOldFirmwareQuestion);
    EXPECT_EQ(demo.Fact("Firmware version:"), "0.9.1");
}

// A file that passes the checks but names another product is written and verified like any
// other; after the power cycle the bridge is that product, which the program leaves alone.
TEST(DemoUpgrade, AnImageOfAnotherProductBootsAsThatProductAndIsLeftAlone) {
    DemoWindows demo(DemoBoard::VmdA);
    // A program that spins where it starts.
    const std::vector<sim::RamRecord> spin{{0x0000, {0x80, 0xFE}}};
    const Bytes image = sim::BuildLoadImage(0x1234, 0x5678, spin);
    demo.chooser.next = demo.startDirectory / "other.iic";
    std::ofstream(*demo.chooser.next, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    demo.Open();
    demo.Show();
    DeliverEverything();
    ASSERT_EQ(demo.StatusLine(), kConnected);

    bool programmed = false;
    WhenDownloaderShows([&](ui::CDownloaderDlg& dialog) {
        RunToEnd(dialog);
        EXPECT_EQ(Row(dialog).status, kFinished);
        const Bytes eeprom = demo.world.PluggedBridge()->EepromContent();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), eeprom.begin()));
        PowerCycle(demo);
        EXPECT_EQ(Row(dialog).status, "Other product");
        EXPECT_EQ(Row(dialog).vendorId, "1234");
        EXPECT_EQ(Row(dialog).productId, "5678");
        programmed = true;
        dialog.CloseButton().click();
    });
    ClickFirmware(demo);
    ASSERT_TRUE(programmed);
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), kNotFound);
    EXPECT_TRUE(demo.messages.Texts().empty());
    demo.boardWindow->Refresh();
    EXPECT_EQ(demo.Fact("Bridge:"), "Firmware of another product");
    EXPECT_EQ(demo.Fact("USB identity:"), "1234/5678");
    EXPECT_EQ(demo.Fact("EEPROM:"), "0xC2 image for 1234/5678, 19 bytes");
}

// The board unplugged in the emulated board window while the image is read back: the EEPROM
// keeps the image without its first byte, so the bridge comes back blank, and the next run
// programs it.
TEST(DemoUpgrade, ABoardUnpluggedDuringTheRunIsProgrammedByTheNextOne) {
    DemoWindows demo(DemoBoard::VmdA);
    demo.chooser.pick = DemoFileIn;
    demo.Open();
    demo.Show();
    DeliverEverything();

    bool programmed = false;
    WhenDownloaderShows([&](ui::CDownloaderDlg& dialog) {
        {
            HoldAfterProgress hold(dialog, demo.world.Bus(), demo.world.PluggedDevice(),
                                   firmware::kProgressWritten);
            dialog.StartButton().click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return hold.Waiting(); }, 20000));
            demo.MouseClick("Unplug");
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Busy(); }, 20000));
        }
        EXPECT_EQ(dialog.Model().Count(), 0);
        demo.boardWindow->Refresh();
        EXPECT_EQ(demo.Fact("State:"), "Unplugged");

        demo.MouseClick("Plug in");
        DeliverEverything();
        EXPECT_EQ(Row(dialog).status, "Blank");
        EXPECT_EQ(demo.Fact("Bridge:"), "Blank");
        EXPECT_EQ(demo.Fact("EEPROM:"), "No image (first byte 0xFF): boots blank");
        RunToEnd(dialog);
        EXPECT_EQ(Row(dialog).status, kFinished);
        PowerCycle(demo);
        EXPECT_EQ(Row(dialog).status, kRunning);
        programmed = true;
        dialog.CloseButton().click();
    });
    ClickFirmware(demo);
    ASSERT_TRUE(programmed);
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), kConnected);
}

}  // namespace
}  // namespace velmor8::testing
