#include "ui/application.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <random>

#include "demo/demo_firmware.h"
#include "persist/config_file.h"
#include "tests/platform/named_processes.h"
#include "tests/support/recording_messages.h"
#include "tests/ui/upgrade_steps.h"
#include "ui/main_window.h"

namespace velmor8::ui {
namespace {

// The program's start directory is the working directory; each test gets its own.
class InScratchDirectory {
public:
    InScratchDirectory()
        : m_previous(std::filesystem::current_path()),
          m_scratch(std::filesystem::temp_directory_path() /
                    ("velmor8-app-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(m_scratch);
        std::filesystem::current_path(m_scratch);
    }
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
    InScratchDirectory scratch;
    testing::RecordingMessages messages;
    CVelmor8App app(messages, "Velmor8-signal-test-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(app.InitInstance(
        CommandLine{.demo = {.simulate = std::vector{demo::DemoBoard::VmdA}}}, error))
        << error;
    EXPECT_EQ(app.StartDirectory(), scratch.Path());
    ASSERT_FALSE(std::filesystem::exists(scratch.Path() / persist::kConfigFileName));

    // Arrives before the event loop runs; the loop closes the window and ends.
    ASSERT_EQ(raise(SIGTERM), 0);
    app.Run();
    EXPECT_TRUE(app.MainWindow()->Closed());
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / persist::kConfigFileName));
    EXPECT_TRUE(messages.Texts().empty());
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

}  // namespace
}  // namespace velmor8::ui
