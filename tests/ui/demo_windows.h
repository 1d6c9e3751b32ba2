// The demo world with the real main window and emulated board window on it, the seams' fakes
// behind them (time, message boxes, stream windows, file dialog) and a private start
// directory. The upgrade's file dialog opens where the program's does in demo mode: in the
// folder of the demo firmware file that this build made beside the program.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimerEvent>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/main_window_ids.h"
#include "demo/demo_firmware.h"
#include "demo/demo_world.h"
#include "tests/controller/controller_world.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"
#include "tests/ui/recording_opener.h"
#include "tests/ui/upgrade_steps.h"
#include "ui/board_window_access.h"
#include "ui/emulated_board_window.h"
#include "ui/main_window.h"

namespace velmor8::testing {

struct DemoWindows {
    template <typename Boards>
    explicit DemoWindows(const Boards& boards)
        : startDirectory(std::filesystem::temp_directory_path() /
                         ("velmor8-demo-" + std::to_string(std::random_device{}()))),
          world(boards) {
        std::filesystem::create_directories(startDirectory);
    }
    ~DemoWindows() {
        boardWindow.reset();
        window.reset();
        std::filesystem::remove_all(startDirectory);
    }

    // Where the build put the program.
    static std::filesystem::path ProgramFolder() { return VELMOR8_PROGRAM_FOLDER; }
    static std::filesystem::path DemoFirmwareFile() {
        return demo::DemoFirmwareFolder(ProgramFolder()) / demo::kDemoFirmwareFileName;
    }

    // Creates both windows; the main window runs its whole start-up, on the board named or
    // the first.
    void Open(std::string deviceName = {}) {
        session = std::make_unique<session::BoardSession>(
            session::SessionContext{.usb = world.Bus(),
                                    .state = state,
                                    .time = time,
                                    .messages = messages,
                                    .deviceName = std::move(deviceName)});
        window = std::make_unique<ui::CVelmor8Dlg>(ui::MainWindowContext{
            state, messages, time, *session, streams, startDirectory, documents});
        window->Upgrade().SetFileChooser(chooser);
        window->Upgrade().SetFileFolder(demo::DemoFirmwareFolder(ProgramFolder()));
        window->Upgrade().SetPowerCycleAdvice(ui::kDemoPowerCycleAdvice);
        boardWindow = std::make_unique<ui::EmulatedBoardWindow>(world);
    }
    // Both on the screen, as the program shows them, so that clicks can go through the window
    // system and its modality.
    void Show() {
        window->show();
        boardWindow->show();
    }
    std::string StatusLine() const {
        return static_cast<QLabel*>(window->Control(core::IDC_STATUS_LINE))->text().toStdString();
    }
    // The emulated board window's button with this caption.
    QPushButton& Button(const char* caption) const {
        for (QPushButton* button : boardWindow->findChildren<QPushButton*>()) {
            if (button->text() == caption)
                return *button;
        }
        ADD_FAILURE() << caption;
        return *boardWindow->findChild<QPushButton*>();
    }
    // A click on that button as a user's mouse makes it, refused by the window system while a
    // modal window blocks the board window.
    void MouseClick(const char* caption) const {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(boardWindow.get()));
        QPushButton& button = Button(caption);
        const QPoint inWindow = button.mapTo(boardWindow.get(), button.rect().center());
        QTest::mouseClick(boardWindow->windowHandle(), Qt::LeftButton, {}, inWindow);
    }
    // The emulated board window's value beside this caption.
    std::string Fact(const char* caption) const {
        const QList<QLabel*> labels = boardWindow->findChildren<QLabel*>();
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i]->text() == caption)
                return labels[i + 1]->text().toStdString();
        }
        return {};
    }
    // The board window's call for a power cycle: its note, and the button in bold.
    bool AsksForPowerCycle() const {
        boardWindow->Refresh();
        bool noteShown = false;
        for (const QLabel* label : boardWindow->findChildren<QLabel*>()) {
            noteShown =
                noteShown || (label->text().startsWith(QStringLiteral("Need power cycle")) &&
                              label->isVisibleTo(boardWindow.get()));
        }
        return noteShown && Button("Power cycle").font().bold();
    }
    // The user's answer to the old-firmware question: OK, the demo firmware file from the
    // folder the file dialog opens in, and these steps in the downloader once it shows.
    void UpgradeAtTheQuestion(std::function<void(ui::CDownloaderDlg&)> steps) {
        chooser.pick = [](const std::filesystem::path& folder) {
            return std::optional(folder / demo::kDemoFirmwareFileName);
        };
        messages.AnswerNext(true);
        messages.WhileAskingNext([steps] { WhenDownloaderShows(steps); });
    }
    void Tick() {
        QTimerEvent tick(window->DetectTimer().timerId());
        QCoreApplication::sendEvent(window.get(), &tick);
    }

    std::filesystem::path startDirectory;
    core::ControlState state;
    RecordingTimeSource time;
    RecordingMessages messages;
    std::vector<std::string> log;
    RecordingStreams streams{log};
    RecordingOpener documents;
    ScriptedChooser chooser;
    demo::DemoWorld world;
    std::unique_ptr<session::BoardSession> session;
    std::unique_ptr<ui::CVelmor8Dlg> window;
    std::unique_ptr<ui::EmulatedBoardWindow> boardWindow;
};

// Device changes and what they set off, each posted by the one before.
inline void DeliverEverything() {
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

}  // namespace velmor8::testing
