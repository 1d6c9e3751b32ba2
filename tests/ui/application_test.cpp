#include "ui/application.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <random>

#include "demo/demo_firmware.h"
#include "persist/config_file.h"
#include "tests/platform/named_processes.h"
#include "tests/support/recording_messages.h"
#include "tests/ui/config_folder.h"
#include "tests/ui/upgrade_steps.h"
#include "ui/emulated_board_window.h"
#include "ui/main_window.h"

namespace velmor8::ui {
namespace {

// The program's start directory is the working directory; each test gets its own.
class InScratchDirectory {
public:
    // The random number keeps directories of separate tests and runs apart. The directory has to
    // exist before current_path can switch to it.
    InScratchDirectory()
        : m_previous(std::filesystem::current_path()),
          m_scratch(std::filesystem::temp_directory_path() /
                    ("velmor8-app-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(m_scratch);
        std::filesystem::current_path(m_scratch);
    }
    // Leaves the directory before deleting it, so the process does not stay in a working directory
    // that is gone.
    ~InScratchDirectory() {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_scratch);
    }
    const std::filesystem::path& Path() const { return m_scratch; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_scratch;
};

TEST(Velmor8App, ASecondCopyIsToldAndEndsWithoutAWindow) {
    // This test program is not called Velmor8, so two running copies stand for "this one
    // and another".
    testing::NamedProcesses copies;
    copies.Start(kExecutableName);
    copies.Start(kExecutableName);
    testing::RecordingMessages messages;
    CVelmor8App app(messages);
    std::string error;
    EXPECT_FALSE(app.InitInstance(
        CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA}}}, error));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kAlreadyOpenText});
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(Velmor8App, TerminationSignalClosesTheWindowAndSavesTheSettings) {
    // SIGHUP is what the window gets when the terminal it was started from goes away.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        // Whoever ran the tests may have ignored it (nohup); the window keeps an ignored one
        // ignored.
        signal(signalNumber, SIG_DFL);
        InScratchDirectory scratch;
        testing::RecordingMessages messages;
        CVelmor8App app(messages, "Velmor8-signal-test-" + std::to_string(getpid()) + "-" +
                                      std::to_string(signalNumber));
        std::string error;
        ASSERT_TRUE(app.InitInstance(
            CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA}}}, error))
            << error;
        EXPECT_EQ(app.StartDirectory(), scratch.Path());
        ASSERT_FALSE(std::filesystem::exists(scratch.Path() / persist::kConfigFileName));

        // Arrives before the event loop runs; the loop closes the window and ends.
        ASSERT_EQ(raise(signalNumber), 0);
        app.Run();
        EXPECT_TRUE(app.MainWindow()->Closed()) << signalNumber;
        EXPECT_TRUE(std::filesystem::exists(scratch.Path() / persist::kConfigFileName))
            << signalNumber;
        EXPECT_TRUE(messages.Texts().empty()) << signalNumber;
    }
}

TEST(Velmor8App, DemoFilesThatCannotBeWrittenEndTheStartWithTheReason) {
    InScratchDirectory scratch;
    testing::RecordingMessages messages;
    CVelmor8App app(messages, "Velmor8-file-test-" + std::to_string(getpid()));
    std::string error;
    const auto unwritable = scratch.Path() / "missing" / "usb.jsonl";
    EXPECT_FALSE(
        app.InitInstance(CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA},
                                              .traceFile = unwritable}},
                         error));
    EXPECT_NE(error.find(unwritable.string()), std::string::npos) << error;
    EXPECT_EQ(app.MainWindow(), nullptr);
}

TEST(Velmor8App, TheDemoOffersItsFirmwareFileInTheFileDialog) {
    InScratchDirectory scratch;
    testing::RecordingMessages messages;
    CVelmor8App app(messages, "Velmor8-folder-test-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(app.InitInstance(
        CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA}}}, error))
        << error;
    testing::ScriptedChooser chooser;  // cancels
    app.MainWindow()->Upgrade().SetFileChooser(chooser);
    app.MainWindow()->Upgrade().Run();
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(chooser.openedIn,
              demo::DemoFirmwareFolder(QCoreApplication::applicationDirPath().toStdString()));
}

// The first run puts the main window where the board window fits beside it, wholly on the
// screen; the next run opens it where the user left it.
TEST(Velmor8App, TheDemosWindowsOpenSideBySideAndTheMainWindowNextWhereItWasLeft) {
    InScratchDirectory scratch;
    testing::ScopedConfigFolder config;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string name = "Velmor8-place-test-" + std::to_string(getpid());
    QPoint left;
    {
        testing::RecordingMessages messages;
        CVelmor8App app(messages, name);
        std::string error;
        ASSERT_TRUE(app.InitInstance(
            CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA}}}, error))
            << error;
        QTimer::singleShot(0, [&] {
            const QRect main = app.MainWindow()->frameGeometry();
            const QRect board = app.BoardWindow()->frameGeometry();
            EXPECT_TRUE(app.BoardWindow()->isVisible());
            if (main.width() + board.width() < screen.width()) {
                EXPECT_TRUE(screen.contains(main));
                EXPECT_TRUE(screen.contains(board));
                EXPECT_FALSE(main.intersects(board));
            }
            app.MainWindow()->move(app.MainWindow()->pos() + QPoint(3, 5));
            left = app.MainWindow()->pos();
            raise(SIGTERM);
        });
        app.Run();
    }
    testing::RecordingMessages messages;
    CVelmor8App app(messages, name);
    std::string error;
    ASSERT_TRUE(app.InitInstance(
        CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA}}}, error));
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(app.MainWindow()->pos(), left);
        raise(SIGTERM);
    });
    app.Run();
}

}  // namespace
}  // namespace velmor8::ui
