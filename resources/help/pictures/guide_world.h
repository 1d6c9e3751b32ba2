// The program as the guide's pictures show it: the real main window, its stream windows and
// the emulated board window on the demo mode's world, put together as the program itself
// does it at start. Only what a build must not do is different: the waits meant for a real
// board's pace pass at once, nothing is handed to the desktop, the file dialogs answer with
// files made for the pictures, and the program runs in a start directory of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/register_image.h"
#include "core/time_source.h"
#include "demo/demo_world.h"
#include "platform/document_opener.h"
#include "session/board_session.h"
#include "stream/stream_state.h"
#include "ui/emulated_board_window.h"
#include "ui/firmware_upgrade.h"
#include "ui/main_window.h"
#include "ui/playlist_dialog.h"
#include "ui/qt_user_messages.h"
#include "ui/stream_windows.h"
#include "ui/tone_generator_dialog.h"

namespace velmor8::help {

// Real time, except that every wait is over after a millisecond: the emulated board needs no
// time to settle, and the pictures should cost the build as little as possible.
class QuickTimeSource final : public core::TimeSource {
public:
    std::int64_t NowMs() override;
    void SleepMs(int milliseconds) override;

private:
    std::int64_t m_skippedMs = 0;
};

// The pictures never open a document.
class NoDocuments final : public platform::DocumentOpener {
public:
    int Open(const std::filesystem::path&) override { return platform::kShellOpened; }
};

class GivenFirmwareFile final : public ui::FirmwareFileChooser {
public:
    explicit GivenFirmwareFile(std::filesystem::path file) : m_file(std::move(file)) {}
    std::optional<std::filesystem::path> Choose(QWidget&, const std::filesystem::path&) override {
        return m_file;
    }

private:
    std::filesystem::path m_file;
};

class GuideWorld {
public:
    // startDirectory must exist and be the current directory; the audio files go there.
    GuideWorld(std::filesystem::path startDirectory, std::filesystem::path demoFirmware);
    ~GuideWorld();

    ui::CVelmor8Dlg& Window() { return *m_window; }
    ui::EmulatedBoardWindow& BoardWindow() { return *m_boardWindow; }
    ui::ToneGeneratorWindow& ToneGenerator() { return *m_toneGenerator; }
    ui::PlaylistDialogOwner& Playlist() { return *m_playlistWindows; }
    demo::DemoWorld& Demo() { return m_demo; }
    core::ControlState& State() { return m_state; }
    const std::filesystem::path& StartDirectory() const { return m_startDirectory; }
    // What the playlist's file dialog answers: files in the start directory.
    const std::vector<std::string>& AudioFiles() const { return m_audioFiles; }

private:
    std::filesystem::path m_startDirectory;
    std::vector<std::string> m_audioFiles;
    core::ControlState m_state;
    QuickTimeSource m_time;
    stream::StreamState m_streamState;
    ui::StreamWindows m_streams{m_streamState};
    stream::SharedValue m_forceTwoChannel{0};
    NoDocuments m_documents;
    ui::QtUserMessages m_messages;
    GivenFirmwareFile m_firmwareFile;
    demo::DemoWorld m_demo{demo::DemoBoard::VmdA};
    // The one session on the board, as the application makes it.
    session::BoardSession m_session{{m_demo.Bus(), m_state, m_time, m_messages}};
    // Declared after what they use, so they go first.
    std::unique_ptr<ui::CVelmor8Dlg> m_window;
    std::unique_ptr<ui::ToneGeneratorWindow> m_toneGenerator;
    std::unique_ptr<ui::PlaylistDialogOwner> m_playlistWindows;
    std::unique_ptr<ui::EmulatedBoardWindow> m_boardWindow;
};

}  // namespace velmor8::help
