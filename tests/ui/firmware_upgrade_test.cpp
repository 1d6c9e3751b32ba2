#include "ui/firmware_upgrade.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <fstream>

#include "core/main_window_ids.h"
#include "tests/firmware/downloader_world.h"
#include "tests/ui/upgrade_steps.h"
#include "tests/ui/window_world.h"
#include "ui/downloader_dialog.h"
#include "ui/window_events.h"

namespace velmor8::testing {
namespace {

struct UpgradeWorld : WindowWorld {
    std::filesystem::path WriteFile(const std::string& name, const Bytes& bytes) {
        const auto path = startDirectory / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::shared_ptr<sim::Fx2Bridge> PlugBridge(sim::BridgeOptions options) {
        auto bridge = std::make_shared<sim::Fx2Bridge>(std::move(options));
        ids.push_back(board.bus.Plug(bridge));
        return bridge;
    }
    ScriptedChooser chooser;
    std::vector<sim::DeviceId> ids;
};

TEST(FirmwareUpgradeTest, RefusedFilesEndTheFlowWithTheirMessageAndANewAttemptWorks) {
    UpgradeWorld world;
    ui::CVelmor8Dlg& window = world.Open();
    window.Upgrade().SetFileChooser(world.chooser);
    struct Case {
        std::filesystem::path file;
        const char* message;
    };
    const Case cases[] = {
        {world.WriteFile("big.iic", Bytes(16385, 0xC2)),
         "The file is too big and may not be a firmware file."},
        {world.WriteFile("wrong.iic", Bytes{0xC0, 0x01}), "The file format is wrong."},
        {world.startDirectory / "missing.iic",
         firmware::FirmwareCheckMessage(firmware::FirmwareCheck::CannotOpen)},
    };
    for (const Case& c : cases) {
        world.board.messages.Clear();
        world.chooser.next = c.file;
        window.Upgrade().Run();
        ASSERT_EQ(world.board.messages.Texts().size(), 1u);
        EXPECT_EQ(world.board.messages.Texts()[0], c.message);
        EXPECT_EQ(world.board.messages.Captions()[0], "Error");
        EXPECT_EQ(world.board.messages.Icons()[0], core::MessageIcon::Error);
    }
    // Cancelling the file dialog ends it quietly.
    world.board.messages.Clear();
    world.chooser.next.reset();
    window.Upgrade().Run();
    EXPECT_TRUE(world.board.messages.Texts().empty());

    world.chooser.next = world.WriteFile("good.iic", Bytes{0xC2});
    bool shown = false;
    WhenDownloaderShows([&](ui::CDownloaderDlg& dialog) {
        shown = true;
        dialog.CloseButton().click();
    });
    qobject_cast<QAbstractButton*>(window.Control(core::IDC_FIRMWARE))->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(world.chooser.asked, 5);
}

// The question's box runs the event loop: an old board flapping on the bus behind it posts
// the question again, and an open question is not asked a second time.
TEST(FirmwareUpgradeTest, AnOldBoardFlappingBehindTheQuestionIsAskedAboutOnce) {
    UpgradeWorld world;
    world.PlugBridge(DownloaderWorld::Booting(0x0908, 0x7211));
    ui::CVelmor8Dlg& window = world.Open();
    const auto postTheQuestion = [&] {
        QEvent question(ui::WM_APP_OLD_FIRMWARE);
        QCoreApplication::sendEvent(&window, &question);
    };
    world.board.messages.Clear();
    world.board.messages.WhileAskingNext(postTheQuestion);
    postTheQuestion();
    EXPECT_EQ(world.board.messages.Texts(), std::vector<std::string>{ui::kOldFirmwareQuestion});

    // Once it has been answered, the next arrival asks again.
    postTheQuestion();
    EXPECT_EQ(world.board.messages.Texts().size(), 2u);
}

// An old board: the question, the programming, a power cycle while the downloader is open,
// and once it closes the current board connects and receives its register block.
TEST(FirmwareUpgradeTest, AnOldBoardIsUpgradedEndToEnd) {
    UpgradeWorld world;
    const auto bridge = world.PlugBridge(DownloaderWorld::Booting(0x0908, 0x7211));
    world.board.messages.AnswerNext(false);  // the question at start-up: Cancel
    ui::CVelmor8Dlg& window = world.Open();
    WindowWorld::DeliverPostedEvents();
    ASSERT_EQ(world.board.messages.Texts().size(), 1u);
    EXPECT_EQ(world.board.messages.Texts()[0], ui::kOldFirmwareQuestion);
    EXPECT_EQ(world.board.messages.Captions()[0], "Note");
    EXPECT_EQ(world.chooser.asked, 0);

    window.Upgrade().SetFileChooser(world.chooser);
    const Bytes image = CurrentFirmwareImage(5000);
    world.chooser.next = world.WriteFile("velmor8.iic", image);
    world.board.messages.AnswerNext(true);
    sim::DeviceId afterPowerCycle = 0;
    WhenDownloaderShows([&](ui::CDownloaderDlg& dialog) {
        EXPECT_EQ(dialog.Model().Rows()[0].status, "Old velmor8");
        RunToEnd(dialog);
        EXPECT_EQ(dialog.Model().Rows()[0].status, "Finished, need power cycle");
        afterPowerCycle = world.board.bus.Replug(world.ids[0]);
        WindowWorld::DeliverPostedEvents();
        EXPECT_EQ(dialog.Model().Rows()[0].status, "Running velmor8");
        dialog.CloseButton().click();
    });
    // Handled at once, as the window's event loop would hand it over.
    QEvent question(ui::WM_APP_OLD_FIRMWARE);
    QCoreApplication::sendEvent(&window, &question);

    EXPECT_EQ(bridge->EepromContent().size(), 16384u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), bridge->EepromContent().begin()));
    ASSERT_NE(afterPowerCycle, 0u);
    EXPECT_TRUE(window.Controller().IsConnected());
    const auto commands = world.board.CommandsSent(afterPowerCycle);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().size(), 34u);
    EXPECT_EQ(commands.back()[1], 0x90);
}

// Asks the list for the tooltip of the cell at (row, column), as the mouse resting there
// does; empty when none shows. A tooltip takes a while to go, so a test asks for those that
// must not show before the one that must.
std::string TooltipOfCell(QTreeWidget& list, int row, int column) {
    const QRect cell = list.visualRect(list.model()->index(row, column));
    QHelpEvent event(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(list.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

// "Failed: error in firmware verification" shows whole in the status column, which takes
// the width the list gains; a text that still does not fit shows whole in a tooltip.
TEST(DownloaderDialog, TheStatusColumnTakesTheRemainingWidthAndLongTextsShowInATooltip) {
    DownloaderWorld world;
    sim::BridgeOptions options = DownloaderWorld::Booting(0x0908, 0x7215);
    options.corruptEepromAddress = 100;  // so the run ends with a verification failure
    const std::string version = "1.0.7, built for the eight-channel board, revision C";
    options.board.versionText = version;
    world.PlugBridge(options);
    ui::CDownloaderDlg dialog(world.bus, firmware::FirmwareFile{CurrentFirmwareImage(600)},
                              nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.StartButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Busy(); }, 20000));
    ASSERT_EQ(dialog.Model().Rows()[0].status, firmware::kVerificationFailedText);

    QTreeWidget& list = dialog.List();
    constexpr int kStatus = 3;
    constexpr int kVersion = 4;
    const QString failed = QString::fromLatin1(firmware::kVerificationFailedText);
    EXPECT_GT(list.columnWidth(kStatus), list.fontMetrics().horizontalAdvance(failed) + 5);
    EXPECT_EQ(TooltipOfCell(list, 0, kStatus), "");
    EXPECT_EQ(TooltipOfCell(list, 0, 1), "");  // "0908"
    EXPECT_EQ(TooltipOfCell(list, 0, kVersion), version);

    std::vector<int> before;
    for (int column = 0; column < list.columnCount(); ++column)
        before.push_back(list.columnWidth(column));
    dialog.resize(dialog.width() + 120, dialog.height());
    QCoreApplication::processEvents();
    for (int column = 0; column < list.columnCount(); ++column) {
        EXPECT_EQ(list.columnWidth(column), before[column] + (column == kStatus ? 120 : 0))
            << column;
    }
    dialog.CloseButton().click();
}

// The file box says what it opens and shows its columns whole: name, size, type and date.
TEST(FirmwareUpgradeTest, TheFileBoxIsTitledForTheFirmwareFileAndWideEnoughForItsColumns) {
    UpgradeWorld world;
    world.board.PlugBoard();
    world.Open();
    world.WriteFile("velmor8-board-firmware-release.iic", {0xC2});
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QString::fromLatin1(ui::kFirmwareFileBoxTitle));
        auto* files = box->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        // The folder is read on a thread of the toolkit's; the columns follow once it has been.
        const auto cellsFit = [files] {
            const QModelIndex folder = files->rootIndex();
            const int rows = files->model()->rowCount(folder);
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < files->header()->count(); ++column) {
                    const QModelIndex cell = files->model()->index(row, column, folder);
                    if (files->visualRect(cell).width() <
                        files->fontMetrics().horizontalAdvance(cell.data().toString()))
                        return false;
                }
            }
            return rows > 0;
        };
        const bool fitted = QTest::qWaitFor(cellsFit, 3000);
        // The detailed view, whose columns say which file is which.
        EXPECT_TRUE(files->isVisible());
        const QHeaderView& header = *files->header();
        for (int column = 0; column < header.count(); ++column) {
            if (header.isSectionHidden(column))
                continue;
            const QString heading = files->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(header.sectionSize(column), header.fontMetrics().horizontalAdvance(heading))
                << heading.toStdString();
        }
        // Where the screen has room for the box as the program sizes it, every column shows
        // whole, and so does every file's line in it.
        if (box->frameGeometry().width() < box->screen()->availableGeometry().width()) {
            EXPECT_LE(header.length(), files->viewport()->width());
            EXPECT_TRUE(fitted);
        }
        looked = true;
        box->reject();
    });
    ui::QtFirmwareFileChooser chooser;
    EXPECT_FALSE(chooser.Choose(*world.window, world.startDirectory));
    EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace velmor8::testing
