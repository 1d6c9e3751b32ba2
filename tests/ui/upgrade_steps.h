// The user's steps of an upgrade flow, for the tests that run it on the real windows: the
// file dialog's seam, and the downloader handled from inside its own event loop once it
// shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "ui/downloader_dialog.h"
#include "ui/firmware_upgrade.h"

namespace velmor8::testing {

class ScriptedChooser final : public ui::FirmwareFileChooser {
public:
    std::optional<std::filesystem::path> Choose(QWidget&,
                                                const std::filesystem::path& folder) override {
        ++asked;
        openedIn = folder;
        return pick ? pick(folder) : next;
    }
    // What the next dialog returns, unless pick chooses from the folder it opened in.
    std::optional<std::filesystem::path> next;
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> pick;
    int asked = 0;
    std::filesystem::path openedIn;
};

// Runs the downloader's part of a flow as the user would, once it is shown.
inline void WhenDownloaderShows(std::function<void(ui::CDownloaderDlg&)> steps) {
    QTimer::singleShot(0, [steps] {
        auto* dialog = dynamic_cast<ui::CDownloaderDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        steps(*dialog);
    });
}

// "Start", and the run to its end.
inline void RunToEnd(ui::CDownloaderDlg& dialog) {
    dialog.StartButton().click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Busy(); }, 20000));
}

}  // namespace velmor8::testing
