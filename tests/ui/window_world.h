// A world for the main window tests: the emulated bus with the seams' fakes (time, message
// boxes, the stream windows), a private start directory, and the real window on top.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <memory>
#include <random>

#include "persist/config_file.h"
#include "tests/controller/controller_world.h"
#include "tests/link/board_world.h"
#include "tests/ui/recording_opener.h"
#include "ui/main_window.h"

namespace velmor8::testing {

struct WindowWorld {
    WindowWorld() {
        startDirectory = std::filesystem::temp_directory_path() /
                         ("velmor8-window-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(startDirectory);
    }
    ~WindowWorld() {
        window.reset();
        std::filesystem::remove_all(startDirectory);
    }

    // Creates the window, which runs the whole start-up, and shows it.
    ui::CVelmor8Dlg& Open() {
        session = std::make_unique<session::BoardSession>(
            session::SessionContext{board.bus, board.state, board.time, board.messages});
        window = std::make_unique<ui::CVelmor8Dlg>(ui::MainWindowContext{
            board.state, board.messages, board.time, *session, streams, startDirectory, documents});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    void SaveSettings(const persist::ConfigRecord& record) {
        ASSERT_TRUE(persist::SaveConfiguration(startDirectory, record));
    }

    template <typename Widget>
    Widget& Control(int id) const {
        auto* widget = dynamic_cast<Widget*>(window->Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return *widget;
    }

    // The window as the screen shows it. Pixels are read at logical positions, from the
    // first device pixel of each: a one-pixel line at a scale factor starts there.
    QImage Grab() const { return window->grab().toImage(); }
    static QColor PixelAt(const QImage& image, QPoint logical) {
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(logical.x() * ratio),
                                static_cast<int>(logical.y() * ratio));
    }

    // Lets posted events (device changes, window messages) arrive.
    static void DeliverPostedEvents() { QCoreApplication::processEvents(); }

    BoardWorld board;
    std::vector<std::string> log;
    RecordingStreams streams{log};
    RecordingOpener documents;
    std::filesystem::path startDirectory;
    std::unique_ptr<session::BoardSession> session;
    std::unique_ptr<ui::CVelmor8Dlg> window;
};

// A board plugged in and the advanced controls on, so that every control of the main
// window's template is shown.
struct AdvancedWorld {
    AdvancedWorld() {
        world.board.PlugBoard();
        persist::ConfigRecord settings;
        settings.AdvancedMode = true;
        world.SaveSettings(settings);
        window = &world.Open();
    }
    WindowWorld world;
    ui::CVelmor8Dlg* window = nullptr;
};

}  // namespace velmor8::testing
