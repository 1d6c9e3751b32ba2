// Every caption of every window fits the control that carries it, in the dialog font and at
// every scale factor the tests run at: a text wider than its control loses its last letters
// ("AP-2322 File"), one taller loses its descenders. Each control is measured the way the
// style lays it out: a button's caption against its contents rectangle, a radio button's
// and a check box's beside the indicator, a list heading within its visible section.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include "core/main_window_ids.h"
#include "link/device_discovery.h"
#include "tests/firmware/downloader_world.h"
#include "tests/ui/demo_windows.h"
#include "tests/ui/stream_windows_world.h"
#include "tests/ui/window_world.h"
#include "ui/about_dialog.h"
#include "ui/ap_files_dialog.h"
#include "ui/downloader_dialog.h"
#include "ui/firmware_upgrade.h"
#include "ui/input_dialog.h"
#include "ui/jumper_note_dialog.h"
#include "ui/register_list_dialog.h"

namespace velmor8::ui {
namespace {

using testing::WindowWorld;

// Each caption that does not fit, with what it needs and what it has, in logical pixels.
class Misfits {
public:
    explicit Misfits(QWidget& window) {
        window.show();
        QCoreApplication::processEvents();
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (widget->window() == &window && widget->isVisibleTo(&window))
                Measure(*widget);
        }
    }
    const std::vector<std::string>& List() const { return m_list; }

private:
    void Measure(QWidget& widget) {
        if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
            if (!button->text().isEmpty())
                MeasureButton(*button);
        } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
            if (!label->text().isEmpty())
                MeasureLabel(*label);
        } else if (auto* box = qobject_cast<QComboBox*>(&widget)) {
            MeasureComboBox(*box);
        } else if (auto* list = qobject_cast<QTreeWidget*>(&widget)) {
            if (!list->isHeaderHidden())
                MeasureHeadings(*list);
        }
    }

    void MeasureButton(const QAbstractButton& button) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QRadioButton*>(&button))
            contents = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<const QCheckBox*>(&button))
            contents = QStyle::SE_CheckBoxContents;
        const QRect room = button.style()->subElementRect(contents, &option, &button);
        Fit(button, button.text(), Width(button, button.text()), room.width());
        Fit(button, button.text(), button.fontMetrics().height(), room.height());
    }

    void MeasureLabel(const QLabel& label) {
        const QRect room = label.contentsRect();
        if (label.wordWrap()) {
            const QRect used = label.fontMetrics().boundingRect(
                room, Qt::TextWordWrap | static_cast<int>(label.alignment()), label.text());
            Fit(label, label.text(), used.height(), room.height());
            return;
        }
        const int lines = static_cast<int>(label.text().count(QLatin1Char('\n'))) + 1;
        Fit(label, label.text(), Width(label, label.text()), room.width());
        Fit(label, label.text(), lines * label.fontMetrics().height(), room.height());
    }

    // Every entry, since any of them may be the one shown.
    void MeasureComboBox(const QComboBox& box) {
        QStyleOptionComboBox option;
        option.initFrom(&box);
        const QRect room = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, &box);
        for (int i = 0; i < box.count(); ++i)
            Fit(box, box.itemText(i), Width(box, box.itemText(i)), room.width());
    }

    void MeasureHeadings(const QTreeWidget& list) {
        const QHeaderView& header = *list.header();
        const int margins =
            2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        for (int section = 0; section < header.count(); ++section) {
            const QString text = list.headerItem()->text(section);
            const int left = header.sectionViewportPosition(section);
            const int shown =
                std::min(header.sectionSize(section), header.viewport()->width() - left);
            Fit(list, text, Width(header, text) + margins, shown);
        }
    }

    static int Width(const QWidget& widget, const QString& text) {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, widget.fontMetrics().horizontalAdvance(line));
        return widest;
    }

    void Fit(const QWidget& widget, const QString& text, int needed, int room) {
        if (needed <= room)
            return;
        const QVariant id = widget.property("controlId");
        m_list.push_back(std::string(widget.metaObject()->className()) +
                         (id.isValid() ? " " + std::to_string(id.toInt()) : std::string()) + " \"" +
                         text.toStdString() + "\" needs " + std::to_string(needed) + " px, has " +
                         std::to_string(room));
    }

    std::vector<std::string> m_list;
};

const std::vector<std::string> kAllFit;

template <typename Dialog>
Dialog* DialogOf(QWidget& owner) {
    for (QDialog* dialog : owner.findChildren<QDialog*>()) {
        if (auto* wanted = dynamic_cast<Dialog*>(dialog))
            return wanted;
    }
    ADD_FAILURE() << "no such dialog";
    return nullptr;
}

using testing::AdvancedWorld;

TEST(Captions, FitInTheMainWindowInBothViews) {
    AdvancedWorld w;
    EXPECT_EQ(Misfits(*w.window).List(), kAllFit);
    w.world.Control<QAbstractButton>(core::IDC_AUTOMUTE_CHANGE).click();
    EXPECT_EQ(Misfits(*w.window).List(), kAllFit) << "automute view";
}

// The level labels under the sliders, at their widest text, keep clear of the frame the skin
// draws around their channel strip and of each other: a text that runs into the line reads
// as cut ("-127.5dB" of channels 2 and 3 did).
TEST(Captions, LevelLabelsKeepClearOfTheirStripsFrameAndOfEachOther) {
    AdvancedWorld w;
    constexpr int kClear = 4;  // pixels
    const char* const strips[] = {"Channel 1,2", "Channel 3,4", "Channel 5,6", "Channel 7,8"};
    for (int pair = 0; pair < 4; ++pair) {
        const QGroupBox* strip = nullptr;
        for (const QGroupBox* group : w.window->findChildren<QGroupBox*>()) {
            if (group->title() == QString::fromLatin1(strips[pair]))
                strip = group;
        }
        ASSERT_NE(strip, nullptr) << strips[pair];
        std::array<QRect, 2> texts;
        for (int side = 0; side < 2; ++side) {
            auto& label = w.world.Control<QLabel>(core::kVolumeLabelIds[2 * pair + side]);
            label.setText(QStringLiteral("-127.5dB"));
            // As the label draws it: from its left edge, narrowed to the label if wider.
            const int width =
                std::min(label.fontMetrics().horizontalAdvance(label.text()), label.width());
            texts[side] = QRect(label.x(), label.y(), width, label.height());
        }
        SCOPED_TRACE(strips[pair]);
        const QRect frame = strip->geometry();
        EXPECT_GE(texts[0].left() - frame.left(), kClear);
        EXPECT_GE(frame.right() - texts[1].right(), kClear);
        EXPECT_GE(texts[1].left() - texts[0].right(), kClear);
    }
}

// The connection line in each of the states it tells, against its 153 units.
TEST(Captions, TheConnectionLineFitsWhateverItSays) {
    AdvancedWorld w;
    auto& line = w.world.Control<QLabel>(core::IDC_STATUS_LINE);
    for (const char* text :
         {link::kNoDeviceText, link::kNotAnsweringText, link::kBlankBridgeText,
          ui::kAwaitingPowerCycleText, "USB Connection Established, DAC detecting"}) {
        EXPECT_LE(line.fontMetrics().horizontalAdvance(QString::fromLatin1(text)),
                  line.contentsRect().width())
            << text;
    }
}

TEST(Captions, FitInTheSmallDialogs) {
    AdvancedWorld w;
    const DialogDocuments documents{w.world.documents, w.world.startDirectory};
    CAboutDlg about(w.window);
    EXPECT_EQ(Misfits(about).List(), kAllFit);
    CApFilesDlg apFiles(documents, w.world.board.messages, w.window);
    EXPECT_EQ(Misfits(apFiles).List(), kAllFit);
    for (const core::NoteMode mode : {core::kSpdifInputNote, core::kSerialInputNote}) {
        CSPDIFNote note(mode, documents, w.window);
        EXPECT_EQ(Misfits(note).List(), kAllFit) << mode;
    }
    w.world.Control<QAbstractButton>(core::IDC_LIST_REGISTERS).click();
    EXPECT_EQ(Misfits(*DialogOf<CListRegDlg>(*w.window)).List(), kAllFit);
}

TEST(Captions, FitOnEveryInputSettingsPage) {
    AdvancedWorld w;
    for (int page = 1; page <= core::kInputPageCount; ++page) {
        CInputDlg input({w.world.board.state, w.window->Controller(), w.world.streams}, page,
                        w.window);
        EXPECT_EQ(Misfits(input).List(), kAllFit) << "page " << page;
    }
}

TEST(Captions, FitInTheToneGeneratorAndThePlaylist) {
    testing::StreamWindowsWorld world;
    EXPECT_EQ(Misfits(world.PressStreamTone()).List(), kAllFit);
    world.board.messages.AnswerNext(true);  // stop the tone for the playlist
    EXPECT_EQ(Misfits(world.PressStreamAudio()).List(), kAllFit);
}

TEST(Captions, FitInTheDownloader) {
    testing::DownloaderWorld world;
    world.PlugBridge(testing::DownloaderWorld::Booting(0x0908, 0x7215));
    CDownloaderDlg dialog(world.bus, firmware::FirmwareFile{testing::CurrentFirmwareImage()},
                          nullptr);
    EXPECT_EQ(Misfits(dialog).List(), kAllFit);
}

TEST(Captions, FitInTheEmulatedBoardWindow) {
    testing::DemoWindows demo(demo::DemoBoard::VmdA);
    demo.Open();
    demo.Show();
    EXPECT_EQ(Misfits(*demo.boardWindow).List(), kAllFit);
}

}  // namespace
}  // namespace velmor8::ui
