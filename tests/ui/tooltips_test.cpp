// Every control of every window says what it does in a tooltip, from the one table; a control
// that edits a register field says it in the field notes' words, and the sliders add where
// they stand, in dB.
#include "ui/tooltips.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <set>

#include "core/field_notes.h"
#include "core/main_window_ids.h"
#include "core/status_texts.h"
#include "stream/tone_channel_picker.h"
#include "tests/firmware/downloader_world.h"
#include "tests/ui/demo_windows.h"
#include "tests/ui/stream_windows_world.h"
#include "tests/ui/window_world.h"
#include "ui/about_dialog.h"
#include "ui/ap_files_dialog.h"
#include "ui/downloader_dialog.h"
#include "ui/input_dialog.h"
#include "ui/jumper_note_dialog.h"
#include "ui/register_list_dialog.h"
#include "ui/template_widgets.h"

namespace velmor8::ui {
namespace {

using testing::WindowWorld;

bool IsControl(const QWidget& widget) {
    return qobject_cast<const QAbstractButton*>(&widget) ||
           qobject_cast<const QAbstractSlider*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractItemView*>(&widget);
}

// The controls a user meets: those shown, not the parts a list or a drop-down list is made
// of.
std::vector<QWidget*> ControlsOf(QWidget& window) {
    std::vector<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !IsControl(*widget) || !widget->isVisibleTo(&window))
            continue;
        bool part = false;
        for (QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
            part = part || IsControl(*up);
        if (!part)
            controls.push_back(widget);
    }
    return controls;
}

std::string NameOf(const QWidget& widget) {
    const QVariant id = widget.property(kControlIdProperty);
    return std::string(widget.metaObject()->className()) + " " +
           (id.isValid() ? std::to_string(id.toInt()) : widget.objectName().toStdString());
}

// Controls without a tip; every control of the window is also counted for the table's side.
std::vector<std::string> ControlsWithoutATip(QWidget& window) {
    window.show();
    std::vector<std::string> missing;
    for (const QWidget* control : ControlsOf(window)) {
        if (control->toolTip().isEmpty())
            missing.push_back(NameOf(*control));
    }
    return missing;
}

// The tip the window shows at this point of its own.
std::string TipAt(QWidget& widget, QPoint at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

const std::vector<std::string> kNoneMissing;

using testing::AdvancedWorld;

TEST(Tooltips, EveryControlOfTheMainWindowAndItsDialogsHasOne) {
    AdvancedWorld w;
    EXPECT_EQ(ControlsWithoutATip(*w.window), kNoneMissing) << "main window";
    w.world.Control<QAbstractButton>(core::IDC_AUTOMUTE_CHANGE).click();
    EXPECT_EQ(ControlsWithoutATip(*w.window), kNoneMissing) << "main window, automute view";
    const DialogDocuments documents{w.world.documents, w.world.startDirectory};
    CAboutDlg about(w.window);
    EXPECT_EQ(ControlsWithoutATip(about), kNoneMissing) << "About";
    CApFilesDlg apFiles(documents, w.world.board.messages, w.window);
    EXPECT_EQ(ControlsWithoutATip(apFiles), kNoneMissing) << "Audio Precision Files";
    CSPDIFNote note(core::kSpdifInputNote, documents, w.window);
    EXPECT_EQ(ControlsWithoutATip(note), kNoneMissing) << "jumper note";
    w.world.Control<QAbstractButton>(core::IDC_LIST_REGISTERS).click();
    // The window's classes carry no meta-object of their own: the list is told by its type.
    CListRegDlg* list = nullptr;
    for (QDialog* dialog : w.window->findChildren<QDialog*>())
        list = list ? list : dynamic_cast<CListRegDlg*>(dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ControlsWithoutATip(*list), kNoneMissing) << "register list";
    for (int page = 1; page <= core::kInputPageCount; ++page) {
        CInputDlg input({w.world.board.state, w.window->Controller(), w.world.streams}, page,
                        w.window);
        EXPECT_EQ(ControlsWithoutATip(input), kNoneMissing) << "input settings page " << page;
    }
}

TEST(Tooltips, EveryControlOfTheStreamWindowsHasOneTheirPaintedButtonsToo) {
    testing::StreamWindowsWorld world;
    CToneGenDlg& tone = world.PressStreamTone();
    EXPECT_EQ(ControlsWithoutATip(tone), kNoneMissing);
    for (const stream::ToneSpeaker& speaker : stream::kToneSpeakers) {
        const QPoint middle((speaker.left + speaker.right) / 2, (speaker.top + speaker.bottom) / 2);
        const std::string tip = TipAt(tone, middle);
        EXPECT_NE(tip.find(QString::fromUtf8(speaker.label).trimmed().toStdString()),
                  std::string::npos)
            << speaker.label << ": " << tip;
    }
    world.board.messages.AnswerNext(true);  // stop the tone for the playlist
    CPlaylistDlg& playlist = world.PressStreamAudio();
    EXPECT_EQ(ControlsWithoutATip(playlist), kNoneMissing);
    for (const PlaylistButtonPlace& place : kPlaylistButtons) {
        const QPoint middle((place.left + place.right) / 2,
                            (kPlaylistButtonTop + kPlaylistButtonBottom) / 2);
        EXPECT_EQ(TipAt(playlist, middle),
                  TipFor(TipWindow::Playlist, PlaylistButtonName(place.button)).toStdString());
        EXPECT_FALSE(TipFor(TipWindow::Playlist, PlaylistButtonName(place.button)).isEmpty());
    }
}

TEST(Tooltips, EveryControlOfTheDownloaderAndTheBoardWindowHasOne) {
    testing::DownloaderWorld world;
    world.PlugBridge(testing::DownloaderWorld::Booting(0x0908, 0x7215));
    CDownloaderDlg dialog(world.bus, firmware::FirmwareFile{testing::CurrentFirmwareImage()},
                          nullptr);
    EXPECT_EQ(ControlsWithoutATip(dialog), kNoneMissing);
    testing::DemoWindows demo(demo::DemoBoard::VmdA);
    demo.Open();
    EXPECT_EQ(ControlsWithoutATip(*demo.boardWindow), kNoneMissing);
}

// A control that edits a register field says what the field does in the field notes' words.
TEST(Tooltips, ControlsThatEditAFieldGiveItsSummary) {
    const auto summary = [](std::string_view field) {
        const core::FieldNote* note = core::FindFieldNote(field);
        EXPECT_NE(note, nullptr) << field;
        return note ? QString::fromUtf8(note->summary.data(),
                                        static_cast<qsizetype>(note->summary.size()))
                    : QString();
    };
    AdvancedWorld w;
    EXPECT_TRUE(
        w.world.Control<QWidget>(core::IDC_MUTE_DACS).toolTip().contains(summary("MuteAll")));
    EXPECT_TRUE(w.world.Control<QWidget>(core::kPolarityBoxIds[2])
                    .toolTip()
                    .contains(summary("ChannelPolarity")));
    CInputDlg page1({w.world.board.state, w.window->Controller(), w.world.streams}, 1, w.window);
    EXPECT_EQ(page1.List(1034).toolTip(), summary("SpdifSelect"));
    // The same list edits another field on another page, and says so.
    CInputDlg page4({w.world.board.state, w.window->Controller(), w.world.streams}, 4, w.window);
    EXPECT_EQ(page4.List(1034).toolTip(), summary("QuantizerQ68"));

    // Every field the table names has a note.
    for (const ControlTip& tip : ControlTips()) {
        if (!tip.field.empty()) {
            EXPECT_NE(core::FindFieldNote(tip.field), nullptr) << tip.field;
        }
    }
}

TEST(Tooltips, TheSlidersSayWhereTheyStandInDb) {
    AdvancedWorld w;
    auto& slider = w.world.Control<QSlider>(core::kVolumeSliderIds[2]);
    slider.setValue(40);
    const std::string level = core::VolumeLabel(w.world.board.state.RegisterImage[2]);
    ASSERT_NE(level.find("dB"), std::string::npos);
    const std::string tip = TipAt(slider, slider.rect().center());
    EXPECT_NE(tip.find("Channel 3"), std::string::npos) << tip;
    EXPECT_NE(tip.find(level), std::string::npos) << tip;
    slider.setValue(200);
    EXPECT_NE(TipAt(slider, slider.rect().center())
                  .find(core::VolumeLabel(w.world.board.state.RegisterImage[2])),
              std::string::npos);

    w.world.Control<QAbstractButton>(core::IDC_AUTOMUTE_CHANGE).click();
    auto& threshold = w.world.Control<QSlider>(core::IDC_THRESHOLD_SLIDER);
    const std::string thresholdTip = TipAt(threshold, threshold.rect().center());
    EXPECT_NE(thresholdTip.find(
                  w.world.Control<QLabel>(core::IDC_AUTOMUTE_THRESHOLD_TEXT).text().toStdString()),
              std::string::npos)
        << thresholdTip;
    EXPECT_NE(thresholdTip.find("dB"), std::string::npos) << thresholdTip;
}

}  // namespace
}  // namespace velmor8::ui
