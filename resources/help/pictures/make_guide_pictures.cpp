// Photographs every window of the program for the user guide, into the folder given as the
// first argument, as NAME.png: the real windows on the demo mode's emulated board, worked
// through their own buttons as a user works them. The second argument is the demo firmware
// file that the upgrade's file dialog answers with. Run at build time, offscreen.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <cstdio>
#include <random>

#include "core/main_window_ids.h"
#include "firmware/downloader.h"
#include "link/device_discovery.h"
#include "resources/help/pictures/guide_world.h"
#include "resources/help/pictures/picture_script.h"
#include "ui/about_dialog.h"
#include "ui/ap_files_dialog.h"
#include "ui/dialog_layouts.h"
#include "ui/downloader_dialog.h"
#include "ui/input_dialog.h"
#include "ui/jumper_note_dialog.h"
#include "ui/program_look.h"
#include "ui/register_list_dialog.h"

namespace velmor8::help {
namespace {

using demo::DemoBoard;

const char* const kConnectedVmdA = "USB Connection Established, DAC VMD-A";
const char* const kConnectedVmdB = "USB Connection Established, DAC VMD-B";
// The trims of the first picture: each pair a step lower than the one before, as a user
// trimming the channels might leave them.
constexpr int kPairTrims[] = {0, 64, 128, 192};

QAbstractButton& Button(ui::CVelmor8Dlg& window, int id) {
    return *qobject_cast<QAbstractButton*>(window.Control(id));
}

void Click(ui::CVelmor8Dlg& window, int id) {
    Button(window, id).click();
}

// The push button of this window with this caption; the script stops at once without it.
QPushButton& ButtonCalled(QWidget& window, const char* caption) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(caption))
            return *button;
    }
    std::fprintf(stderr, "make_guide_pictures: no \"%s\" button in %s\n", caption,
                 window.metaObject()->className());
    std::exit(1);
}

std::string StatusLine(ui::CVelmor8Dlg& window) {
    return qobject_cast<QLabel*>(window.Control(core::IDC_STATUS_LINE))->text().toStdString();
}

template <typename Dialog>
Dialog* Modal() {
    return dynamic_cast<Dialog*>(QApplication::activeModalWidget());
}

// A click of the left button at a point of the widget, as the mouse gives it.
void PressAt(QWidget& widget, QPoint point, QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent press(type, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

void PressPlaylistButton(ui::CPlaylistDlg& playlist, ui::PlaylistButton which) {
    for (const ui::PlaylistButtonPlace& place : ui::kPlaylistButtons) {
        if (place.button == which) {
            PressAt(playlist, {(place.left + place.right) / 2,
                               (ui::kPlaylistButtonTop + ui::kPlaylistButtonBottom) / 2});
        }
    }
}

const firmware::DeviceRow& FirstRow(ui::CDownloaderDlg& downloader) {
    return downloader.Model().Rows()[0];
}

// Waits until the main window shows this connection line.
void WhenStatus(PictureScript& script, GuideWorld& world, const char* line) {
    script.When(std::string("the status line to read ") + line,
                [&world, line] { return StatusLine(world.Window()) == line; });
}

// A modal window that a step opened: once it shows, the action photographs or closes it.
template <typename Dialog>
void WithModal(PictureScript& script, const std::string& what,
               std::function<void(Dialog&)> action) {
    script.When(
        what + " to show", [] { return Modal<Dialog>() != nullptr; },
        [action] { action(*Modal<Dialog>()); });
}

// The same, photographed as name first.
template <typename Dialog>
void PhotographModal(PictureScript& script, const std::string& name,
                     std::function<void(Dialog&)> close) {
    WithModal<Dialog>(script, name, [&script, name, close](Dialog& dialog) {
        script.Photograph(dialog, name);
        close(dialog);
    });
}

// Two steps, as with a real cable: the program must see the old board go before the new one
// comes, or the device count it goes by would not change.
void Plug(PictureScript& script, GuideWorld& world, DemoBoard board) {
    script.Then("unplugging the board", [&world] {
        world.Demo().Unplug();
        world.BoardWindow().Refresh();
    });
    script.Then("plugging in another board", [&world, board] {
        world.Demo().Plug(board);
        world.BoardWindow().Refresh();
    });
}

void MainWindowPictures(PictureScript& script, GuideWorld& world) {
    ui::CVelmor8Dlg& window = world.Window();
    WhenStatus(script, world, kConnectedVmdA);
    script.Then("trimming the channels", [&window] {
        Click(window, core::IDC_LOCK_ALL_TRIMS);
        for (std::size_t pair = 0; pair < std::size(kPairTrims); ++pair) {
            auto* slider = qobject_cast<QSlider*>(window.Control(core::kVolumeSliderIds[2 * pair]));
            slider->setValue(kPairTrims[pair]);
        }
    });
    script.Then("the main window", [&script, &window] {
        script.Photograph(window, "main_window");
        Click(window, core::IDC_AUTOMUTE_CHANGE);
    });
    script.Then("the automute view", [&script, &window] {
        script.Photograph(window, "main_window_automute");
        Click(window, core::IDC_AUTOMUTE_CHANGE);
        Click(window, core::IDC_ABOUT);
    });
    // A double-click on the About box's logo switches the advanced mode on.
    PhotographModal<ui::CAboutDlg>(script, "about", [](ui::CAboutDlg& about) {
        const QLabel& logo = about.Logo();
        PressAt(about, logo.geometry().center(), QEvent::MouseButtonDblClick);
        ButtonCalled(about, "Close").click();
    });
    script.When(
        "the advanced mode", [&window] { return window.Controller().AdvancedMode(); },
        [&script, &window] { script.Photograph(window, "main_window_advanced"); });
}

void InputSettingsPictures(PictureScript& script, GuideWorld& world, int firstPage, int lastPage) {
    for (int page = firstPage; page <= lastPage; ++page) {
        script.Then("opening page " + std::to_string(page), [&world, page] {
            Click(world.Window(), core::kPageButtonIds[static_cast<std::size_t>(page - 1)]);
        });
        PhotographModal<ui::CInputDlg>(
            script, "input_page" + std::to_string(page),
            [](ui::CInputDlg& dialog) { ButtonCalled(dialog, "Cancel").click(); });
    }
}

void RegisterListAndApFiles(PictureScript& script, GuideWorld& world) {
    ui::CVelmor8Dlg& window = world.Window();
    // The list opens, and a preset then marks in red what it changed.
    script.Then("the register list", [&window] { Click(window, core::IDC_LIST_REGISTERS); });
    script.When(
        "the register list to show", [] { return ShownWindow<ui::CListRegDlg>(); },
        [&window] { Click(window, core::IDC_DEFAULT_2CH); });
    script.Then("the register list with its marks", [&script, &window] {
        ui::CListRegDlg& list = *ShownWindow<ui::CListRegDlg>();
        script.Photograph(list, "register_list");
        list.Close();
        Click(window, core::IDC_AP_FILES);
    });
    PhotographModal<ui::CApFilesDlg>(
        script, "ap_files", [](ui::CApFilesDlg& dialog) { ButtonCalled(dialog, "Close").click(); });
    script.Then("the jumper note for S/PDIF", [&script, &world] {
        NoDocuments documents;
        ui::CSPDIFNote note(core::kSpdifInputNote, {documents, world.StartDirectory()},
                            &world.Window());
        note.show();
        script.Photograph(note, "jumper_note_spdif");
    });
}

void StreamPictures(PictureScript& script, GuideWorld& world) {
    ui::CVelmor8Dlg& window = world.Window();
    script.Then("the tone", [&window] { Click(window, core::IDC_STREAM_TONE); });
    PhotographModal<ui::CSPDIFNote>(script, "jumper_note_serial",
                                    [](ui::CSPDIFNote& note) { ButtonCalled(note, "OK").click(); });
    script.When(
        "the tone to play",
        [&world] { return world.Demo().Sink().Counts().bytesConsumed > 2'000'000; },
        [&script, &world] {
            script.Photograph(*world.ToneGenerator().Dialog(), "tone_generator");
            world.BoardWindow().Refresh();
            script.Photograph(world.BoardWindow(), "emulated_board");
            world.ToneGenerator().Close();
            Click(world.Window(), core::IDC_STREAM_AUDIO);
        });
    WithModal<ui::CSPDIFNote>(script, "the jumper note before the playlist",
                              [](ui::CSPDIFNote& note) { ButtonCalled(note, "OK").click(); });
    script.When(
        "the playlist", [&world] { return world.Playlist().Dialog() != nullptr; },
        [&world] {
            ui::CPlaylistDlg& playlist = *world.Playlist().Dialog();
            PressPlaylistButton(playlist, ui::PlaylistButton::Add);
            PressPlaylistButton(playlist, ui::PlaylistButton::Play);
        });
    script.When(
        "the playlist to play",
        [&world] {
            auto* status =
                qobject_cast<QLabel*>(world.Playlist().Dialog()->Control(ui::kPlaylistStatus));
            return status->text() == QStringLiteral("Stream Playing");
        },
        [&script, &world] {
            script.Photograph(*world.Playlist().Dialog(), "playlist");
            world.Playlist().Close();
        });
}

// An old board found, upgraded with the demo firmware and power-cycled.
void UpgradePictures(PictureScript& script, GuideWorld& world) {
    Plug(script, world, DemoBoard::OldFirmware);
    PhotographModal<QMessageBox>(script, "upgrade_question", [](QMessageBox& question) {
        question.button(QMessageBox::Ok)->click();
    });
    PhotographModal<ui::CDownloaderDlg>(script, "downloader", [](ui::CDownloaderDlg& downloader) {
        downloader.StartButton().click();
    });
    script.When(
        "the upgrade to finish",
        [] {
            ui::CDownloaderDlg* downloader = Modal<ui::CDownloaderDlg>();
            return downloader && !downloader->Model().Busy() &&
                   FirstRow(*downloader).state == firmware::RowState::Finished;
        },
        [&script, &world] {
            script.Photograph(*Modal<ui::CDownloaderDlg>(), "downloader_finished");
            world.BoardWindow().Refresh();
            script.Photograph(world.BoardWindow(), "emulated_board_power_cycle");
            ButtonCalled(world.BoardWindow(), "Power cycle").click();
        });
    script.When(
        "the board to boot its new firmware",
        [] {
            ui::CDownloaderDlg* downloader = Modal<ui::CDownloaderDlg>();
            return downloader && FirstRow(*downloader).status == "Running velmor8";
        },
        [] { Modal<ui::CDownloaderDlg>()->CloseButton().click(); });
    WhenStatus(script, world, kConnectedVmdA);
}

// A bridge with an empty EEPROM: no board for the main window, a "Blank" row for the
// downloader.
void BlankBridgePictures(PictureScript& script, GuideWorld& world) {
    Plug(script, world, DemoBoard::Blank);
    WhenStatus(script, world, link::kBlankBridgeText);
    script.Then("no board", [&script, &world] {
        script.Photograph(world.Window(), "main_window_no_board");
        Click(world.Window(), core::IDC_FIRMWARE);
    });
    PhotographModal<ui::CDownloaderDlg>(
        script, "downloader_blank",
        [](ui::CDownloaderDlg& downloader) { downloader.CloseButton().click(); });
}

void VmdBPictures(PictureScript& script, GuideWorld& world) {
    Plug(script, world, DemoBoard::VmdB);
    WhenStatus(script, world, kConnectedVmdB);
    InputSettingsPictures(script, world, 7, 7);
}

// The offscreen platform tells of every window feature it lacks, and Qt of the runtime folder
// a build machine has no need for; the build's log keeps only what matters.
void QuietOffscreenChatter(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtWarningMsg &&
        (message.startsWith(QStringLiteral("This plugin does not support")) ||
         message.startsWith(QStringLiteral("QStandardPaths:"))))
        return;
    std::fprintf(stderr, "%s\n",
                 qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

int Run(const std::filesystem::path& folder, const std::filesystem::path& demoFirmware) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    // A start directory of its own, so that no settings file changes the pictures, and the
    // current one, so that the playlist's files are found by the names it shows.
    const std::filesystem::path start =
        std::filesystem::temp_directory_path() /
        ("velmor8-guide-pictures-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(start, error);
    std::filesystem::current_path(start, error);
    int result = 1;
    {
        GuideWorld world(start, demoFirmware);
        world.Window().show();
        world.BoardWindow().show();
        PictureScript script(folder);
        MainWindowPictures(script, world);
        InputSettingsPictures(script, world, 1, 6);
        RegisterListAndApFiles(script, world);
        StreamPictures(script, world);
        UpgradePictures(script, world);
        BlankBridgePictures(script, world);
        VmdBPictures(script, world);
        result = script.Run();
    }
    std::filesystem::current_path(folder, error);
    std::filesystem::remove_all(start, error);
    return result;
}

}  // namespace
}  // namespace velmor8::help

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_guide_pictures FOLDER DEMO_FIRMWARE\n");
        return 2;
    }
    // The same pictures on every machine: no screen of the build's, no scaling of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    qInstallMessageHandler(velmor8::help::QuietOffscreenChatter);
    QApplication application(argc, argv);
    velmor8::ui::ApplyProgramLook();
    return velmor8::help::Run(std::filesystem::absolute(argv[1]),
                              std::filesystem::absolute(argv[2]));
}
