// CVelmor8App, the program's start: it refuses a second copy, records the start directory,
// builds what the main window works with (the USB backend, or the emulated board of the demo
// mode) and runs the main window until it closes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/program_names.h"
#include "core/register_image.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/usb_backend.h"
#include "platform/document_opener.h"
#include "session/board_session.h"
#include "ui/command_line.h"
#include "ui/stream_windows.h"

namespace velmor8::demo {
class DemoWorld;
}

namespace velmor8::ui {

class BoardWindowAccess;
class CVelmor8Dlg;
class EmulatedBoardWindow;
class TerminationWatcher;

// The name the single-instance check looks for among the running executables.
inline constexpr const char* kExecutableName = core::kWindowExecutableName;
inline constexpr const char* kAlreadyOpenText =
    "A copy of the Velmor8 Application is already open.";

class CVelmor8App {
public:
    // executableName: what the single-instance check looks for; tests pick their own.
    explicit CVelmor8App(core::UserMessages& messages,
                         std::string executableName = kExecutableName);
    ~CVelmor8App();
    CVelmor8App(const CVelmor8App&) = delete;
    CVelmor8App& operator=(const CVelmor8App&) = delete;

    // Start-up, with a QApplication running: the single-instance check, the start
    // directory, the backend and the main window with its own start-up. False when the
    // program must end at once: another copy runs (the user has been told), or a demo file
    // cannot be written (error says which).
    bool InitInstance(const CommandLine& options, std::string& error);
    // Shows the windows and runs until the main window has closed.
    void Run();

    CVelmor8Dlg* MainWindow() const { return m_window.get(); }
    // The demo mode's board window, or nullptr.
    EmulatedBoardWindow* BoardWindow() const { return m_boardWindow.get(); }
    const std::filesystem::path& StartDirectory() const { return m_startDirectory; }

private:
    bool PrepareDemo(const CommandLine& options, std::string& error);

    core::UserMessages& m_messages;
    const std::string m_executableName;
    std::filesystem::path m_startDirectory;
    core::ControlState m_state;
    core::SystemTimeSource m_time;
    stream::StreamState m_streamState;
    StreamWindows m_streams{m_streamState};
    // "Force 2 Channel" keeps its state while the program runs.
    stream::SharedValue m_forceTwoChannel{0};
    platform::XdgDocumentOpener m_documents;
    std::unique_ptr<link::UsbBackend> m_usb;
    std::unique_ptr<demo::DemoWorld> m_demo;
    // The one session on the board, over the backend above; the window works through it.
    std::unique_ptr<session::BoardSession> m_session;
    // Declared after what they use, so they go first.
    std::unique_ptr<CVelmor8Dlg> m_window;
    std::unique_ptr<ToneGeneratorWindow> m_toneGenerator;
    std::unique_ptr<PlaylistDialogOwner> m_playlistWindows;
    std::unique_ptr<EmulatedBoardWindow> m_boardWindow;
    std::unique_ptr<BoardWindowAccess> m_boardWindowAccess;
    std::unique_ptr<TerminationWatcher> m_watcher;
};

// The whole program: the command line, the toolkit, CVelmor8App. Returns the exit code.
int RunVelmor8(int argc, char** argv);

}  // namespace velmor8::ui
