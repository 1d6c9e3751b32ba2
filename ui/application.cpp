#include "ui/application.h"

#include <QApplication>
#include <QEventLoop>
#include <iostream>
#include <vector>

#include "demo/demo_firmware.h"
#include "demo/demo_world.h"
#include "link/libusb_backend.h"
#include "platform/single_instance.h"
#include "ui/board_window_access.h"
#include "ui/emulated_board_window.h"
#include "ui/jumper_note_dialog.h"
#include "ui/main_window.h"
#include "ui/program_look.h"
#include "ui/qt_log.h"
#include "ui/qt_user_messages.h"
#include "ui/register_list_dialog.h"
#include "ui/termination_watcher.h"
#include "ui/window_placement.h"

namespace velmor8::ui {
namespace {

std::vector<std::string> ArgumentsAfterProgramName(const QStringList& arguments) {
    std::vector<std::string> result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.push_back(arguments[i].toStdString());
    return result;
}

}  // namespace

CVelmor8App::CVelmor8App(core::UserMessages& messages, std::string executableName)
    : m_messages(messages), m_executableName(std::move(executableName)) {}

CVelmor8App::~CVelmor8App() = default;

bool CVelmor8App::InitInstance(const CommandLine& options, std::string& error) {
    if (platform::AnotherCopyRunning(m_executableName)) {
        m_messages.Inform(kAlreadyOpenText);
        return false;
    }
    std::error_code noDirectory;
    m_startDirectory = std::filesystem::current_path(noDirectory);

    if (options.demo.simulate) {
        if (!PrepareDemo(options, error))
            return false;
    } else {
        m_usb = std::make_unique<link::LibusbBackend>();
    }
    link::UsbBackend& usb = m_demo ? m_demo->Bus() : *m_usb;
    m_session = std::make_unique<session::BoardSession>(
        session::SessionContext{.usb = usb,
                                .state = m_state,
                                .time = m_time,
                                .messages = m_messages,
                                .deviceName = options.device});
    m_window = std::make_unique<CVelmor8Dlg>(MainWindowContext{
        m_state, m_messages, m_time, *m_session, m_streams, m_startDirectory, m_documents});
    if (m_demo) {
        m_window->Upgrade().SetFileFolder(
            demo::DemoFirmwareFolder(QCoreApplication::applicationDirPath().toStdString()));
        m_window->Upgrade().SetPowerCycleAdvice(kDemoPowerCycleAdvice);
    }
    m_streams.SetJumperNote([this](core::NoteMode mode) {
        return CSPDIFNote(mode, {m_documents, m_startDirectory}, m_window.get()).Run();
    });
    PlaylistDialogContext playlist{m_streamState, m_state,    m_window->Controller().Protocol(),
                                   m_time,        m_messages, m_forceTwoChannel,
                                   *m_window,     *m_window};
    playlist.places = &m_window->Places();
    m_playlistWindows = std::make_unique<PlaylistDialogOwner>(std::move(playlist));
    m_streams.SetPlaylistWindows(m_playlistWindows.get());
    m_toneGenerator = std::make_unique<ToneGeneratorWindow>(
        ToneDialogContext{m_streamState, m_state, m_time, m_messages, *m_window});
    m_streams.SetToneGeneratorWindow(m_toneGenerator.get());
    if (m_demo) {
        m_boardWindow = std::make_unique<EmulatedBoardWindow>(*m_demo);
        // The board window opens on the board the main window was started for.
        for (int port = 0; port < m_demo->Ports(); ++port) {
            if (m_demo->PortName(port) == m_session->NamedBusPath())
                m_boardWindow->ShowPort(port);
        }
        m_boardWindowAccess =
            std::make_unique<BoardWindowAccess>(*m_window, *m_boardWindow, m_window->Places());
    }
    m_watcher = std::make_unique<TerminationWatcher>(*m_window);
    return true;
}

bool CVelmor8App::PrepareDemo(const CommandLine& options, std::string& error) {
    m_demo = demo::OpenDemoWorld(options.demo, error);
    return m_demo != nullptr;
}

void CVelmor8App::Run() {
    if (m_window->Closed())
        return;
    QEventLoop loop;
    QObject::connect(m_window.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    // The first time, the main window leaves room beside it for the widest of its windows
    // that the screen has room for.
    std::vector<int> toolWidths{kToneGeneratorSize.width, kRegisterListSize.width};
    if (m_boardWindow)
        toolWidths.push_back(m_boardWindow->sizeHint().width());
    CVelmor8Dlg& main = *m_window;
    main.Places().Place(main, kMainWindowPlace, [&] { return PlaceMainWindow(main, toolWidths); });
    main.show();
    if (m_boardWindowAccess)
        m_boardWindowAccess->Show();
    loop.exec();
}

int RunVelmor8(int argc, char** argv) {
    std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Neither text needs a screen, so both are answered before the toolkit starts.
    switch (AsksToPrint(raw)) {
        case PrintRequest::Help:
            std::cout << UsageText();
            return 0;
        case PrintRequest::Version:
            std::cout << VersionText();
            return 0;
        case PrintRequest::None:
            break;
    }
    QApplication application(argc, argv);
    const QtLog log;
    // The installed desktop entry (packaging/velmor8.desktop) by its name: a Wayland desktop
    // finds the program's name and icon for its windows through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmor8"));
    // The toolkit has taken its own options (-platform and the like) out by now.
    const ParsedCommandLine parsed =
        ParseCommandLine(ArgumentsAfterProgramName(application.arguments()));
    if (!parsed.error.empty()) {
        std::cerr << "Velmor8: " << parsed.error << "\n\n" << UsageText();
        return 2;
    }
    ApplyProgramLook();

    QtUserMessages messages;
    CVelmor8App program(messages);
    std::string error;
    if (!program.InitInstance(parsed.options, error)) {
        if (!error.empty())
            std::cerr << "Velmor8: " << error << "\n";
        return 1;
    }
    messages.SetOwner(program.MainWindow());
    program.Run();
    return 0;
}

}  // namespace velmor8::ui
