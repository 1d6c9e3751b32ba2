#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "core/main_window_ids.h"
#include "core/presets.h"
#include "tests/ui/contrast.h"
#include "tests/ui/window_world.h"
#include "ui/input_dialog.h"
#include "ui/register_list_dialog.h"
#include "ui/window_placement.h"

namespace velmor8::ui {
namespace {

using namespace core;
using testing::WindowWorld;

struct DialogWorld {
    explicit DialogWorld(sim::DacKind dac = sim::DacKind::VmdA) {
        world.board.PlugBoard({.dac = dac});
        window = &world.Open();
    }
    std::unique_ptr<CInputDlg> OpenPage(int page) {
        auto dialog = std::make_unique<CInputDlg>(
            InputDialogContext{world.board.state, window->Controller(), world.streams}, page,
            window);
        dialog->show();
        return dialog;
    }
    RegisterImage& Image() { return world.board.state.RegisterImage; }

    WindowWorld world;
    CVelmor8Dlg* window = nullptr;
};

// Picks an item as the user does: a click on it.
void Choose(QTreeWidget& list, int item) {
    const QRect area = list.visualItemRect(list.topLevelItem(item));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, area.center());
}

QPushButton& ButtonCaptioned(QWidget& window, const char* caption) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return *button;
    }
    ADD_FAILURE() << caption;
    return *window.findChild<QPushButton*>();
}

int SelectedItem(const QTreeWidget& list) {
    const auto selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.indexOfTopLevelItem(selected.front());
}

TEST(InputDialog, ShowsThePageTablesListsTitlesAndWidth) {
    DialogWorld w(sim::DacKind::VmdB);
    auto dialog = w.OpenPage(3);
    EXPECT_EQ(dialog->width(), 195);
    QTreeWidget& dither = dialog->List(1036);
    EXPECT_TRUE(dither.isVisible());
    // With the frame the dialog draws around it in the outermost pixel.
    EXPECT_EQ(dither.geometry().adjusted(-1, -1, 1, 1), QRect(20, 14, 140, 158));
    EXPECT_EQ(dither.headerItem()->text(0), "Dither Control");
    EXPECT_EQ(dither.topLevelItemCount(), 2);
    for (int id : {1034, 1035, 1037, 1038, 1039, 1040, 1041, 1042})
        EXPECT_FALSE(dialog->List(id).isVisible()) << id;
}

TEST(InputDialog, AChoiceWritesItsFieldAtOnceAndCancelPutsTheRegisterBack) {
    DialogWorld w;
    w.Image()[kRemapAndFilter] = 0x09;
    auto dialog = w.OpenPage(5);
    Choose(dialog->List(1036), 1);  // DAC4: "Channel 2"
    EXPECT_EQ(w.Image()[kRemapAndFilter], 0x29);
    Choose(dialog->List(1034), 1);  // DAC8: "Channel 6"
    EXPECT_EQ(w.Image()[kRemapAndFilter], 0xA9);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(w.Image()[kRemapAndFilter], 0x09);
}

TEST(InputDialog, NotchItemsWriteTheirCodes) {
    DialogWorld w;
    WriteField(w.Image(), Field::NotchDelay, 15);
    auto dialog = w.OpenPage(3);
    QTreeWidget& notch = dialog->List(1040);
    EXPECT_EQ(SelectedItem(notch), 4);
    Choose(notch, 3);
    EXPECT_EQ(ReadField(w.Image(), Field::NotchDelay), 7);
    Choose(notch, 0);
    EXPECT_EQ(ReadField(w.Image(), Field::NotchDelay), 0);
}

TEST(InputDialog, AValueWithoutAnItemSelectsNothingAndStays) {
    DialogWorld w;
    WriteField(w.Image(), Field::DeemphasisSelect, 3);
    auto dialog = w.OpenPage(2);
    EXPECT_EQ(SelectedItem(dialog->List(1040)), -1);
    dialog->List(1040).setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadField(w.Image(), Field::DeemphasisSelect), 3);
    dialog->accept();
    EXPECT_EQ(ReadField(w.Image(), Field::DeemphasisSelect), 3);
}

TEST(InputDialog, TheSerialFormatLockLeavesTitlesOnly) {
    DialogWorld w;
    w.world.streams.serialFormatLocked = true;
    auto dialog = w.OpenPage(1);
    for (int id : {1036, 1037}) {
        EXPECT_TRUE(dialog->List(id).isVisible());
        EXPECT_FALSE(dialog->List(id).isEnabled());
        EXPECT_EQ(dialog->List(id).topLevelItemCount(), 0);
    }
    EXPECT_EQ(dialog->List(1034).topLevelItemCount(), 2);
}

TEST(InputDialog, ChangingTheInputShowsItsJumperNoteAndCancelRestoresBothRegisters) {
    DialogWorld w;
    WriteField(w.Image(), Field::SpdifSelect, 0);
    const std::int32_t level = w.Image()[kAutomuteLevel];
    const std::int32_t mode = w.Image()[kModeControl1];
    w.window->Controller().SetSuppressSpdifNote(false);
    w.world.streams.noteAnswer = true;  // the box ticked, closed with OK
    w.world.log.clear();
    auto dialog = w.OpenPage(1);
    Choose(dialog->List(1034), 1);
    EXPECT_EQ(w.world.log, std::vector<std::string>{"JumperNote 1"});
    EXPECT_TRUE(w.window->Controller().SuppressSpdifNote());
    EXPECT_EQ(ReadField(w.Image(), Field::SpdifSelect), 1);
    Choose(dialog->List(1035), 1 - ReadField(w.Image(), Field::DeemphasisBypass));
    Choose(dialog->List(1034), 0);  // back to serial: the serial note's flag is its own
    EXPECT_EQ(w.world.log, (std::vector<std::string>{"JumperNote 1", "JumperNote 0"}));
    Choose(dialog->List(1034), 1);  // the S/PDIF note is suppressed now
    EXPECT_EQ(w.world.log.size(), 2u);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(w.Image()[kAutomuteLevel], level);
    EXPECT_EQ(w.Image()[kModeControl1], mode);
}

// The style may shade a palette colour a little; a different colour is far off.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

// In the focused list the selected item takes the highlight; in the others it still reads at
// a glance, at 3:1 at least against the white of the other items, its text plain on it.
TEST(InputDialog, SelectedItemsUseTheHighlightInTheFocusedListAndStandOutInTheOthers) {
    DialogWorld w;
    WriteField(w.Image(), Field::FirRolloff, 1);
    auto dialog = w.OpenPage(6);
    QTreeWidget& list = dialog->List(1040);
    dialog->activateWindow();
    list.setFocus();
    QCoreApplication::processEvents();
    const QRect item = list.visualItemRect(list.topLevelItem(1));
    const QPoint label = list.viewport()->mapTo(&list, QPoint(item.left() + 100, item.top() + 3));
    // Offscreen the dialog may not become the active window; its palette group follows.
    QPalette palette = list.palette();
    palette.setCurrentColorGroup(list.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    EXPECT_TRUE(Near(WindowWorld::PixelAt(list.grab().toImage(), label),
                     palette.color(QPalette::Highlight)));
    dialog->List(1041).setFocus();
    QCoreApplication::processEvents();
    const QRect other = list.visualItemRect(list.topLevelItem(0));
    const QPoint otherLabel =
        list.viewport()->mapTo(&list, QPoint(other.left() + 100, other.top() + 3));
    const QImage unfocused = list.grab().toImage();
    const QColor selectedFill = WindowWorld::PixelAt(unfocused, label);
    const QColor plainFill = WindowWorld::PixelAt(unfocused, otherLabel);
    EXPECT_TRUE(Near(plainFill, palette.color(QPalette::Base)));
    EXPECT_GE(testing::ContrastRatio(selectedFill, plainFill), 3.0);
    EXPECT_GE(testing::ContrastRatio(selectedFill, palette.color(QPalette::ButtonText)), 4.5);
    // Within the window's colours: a shade of its button face, no other hue.
    const QColor face = palette.color(QPalette::Button);
    EXPECT_NEAR(selectedFill.hslHueF(), face.hslHueF(), 0.02);
}

// Every list keeps the frame line on each of its four sides at every scale factor: at 1.5 the
// items' area, a child of the list, rounded over the list's right edge and hid it.
TEST(InputDialog, EveryListKeepsItsFrameOnAllFourSides) {
    DialogWorld w;
    for (int page : {1, 2}) {
        auto dialog = w.OpenPage(page);
        QCoreApplication::processEvents();
        const QImage image = dialog->grab().toImage();
        const double ratio = image.devicePixelRatio();
        // The darkest device pixel of the list's outermost logical pixel on one side, half-way
        // along it: the frame's line, where it shows, is dark against the white inside.
        const auto edge = [&](const QRect& r, char side) {
            const bool vertical = side == 'l' || side == 'r';
            const int outer = side == 'l'   ? r.left()
                              : side == 't' ? r.top()
                              : side == 'r' ? r.left() + r.width() - 1
                                            : r.top() + r.height() - 1;
            const int along = vertical ? r.center().y() : r.center().x();
            double darkest = 1.0;
            for (int d = static_cast<int>(outer * ratio); d < static_cast<int>((outer + 1) * ratio);
                 ++d) {
                const int a = static_cast<int>(along * ratio);
                const QColor c = vertical ? image.pixelColor(d, a) : image.pixelColor(a, d);
                darkest = std::min(darkest, testing::RelativeLuminance(c));
            }
            return darkest;
        };
        const PageConditions conditions{w.world.board.state.ChipType, false, false};
        for (const ShownList& shown : ShownLists(page, conditions)) {
            const ListRect place = ListPlace(shown.placeOf);
            const QRect r(place.x, place.y, place.width, place.height);
            const QTreeWidget& list = dialog->List(shown.list->listId);
            const double inside = testing::RelativeLuminance(list.palette().color(QPalette::Base));
            for (const char side : {'l', 't', 'r', 'b'}) {
                EXPECT_GE((inside + 0.05) / (edge(r, side) + 0.05), 1.5)
                    << "page " << page << " list " << shown.list->listId << " " << side;
            }
        }
    }
}

// The focus frame runs along the label's edges, in the colour of the label's text, so it
// shows on the plain background of an item that has the focus without being selected and
// on the highlight of a selected one.
TEST(InputDialog, TheFocusFrameShowsOnThePlainBackgroundAndOnTheHighlight) {
    DialogWorld w;
    WriteField(w.Image(), Field::DeemphasisSelect, 3);  // a value without an item
    auto dialog = w.OpenPage(2);
    QTreeWidget& list = dialog->List(1040);
    dialog->activateWindow();
    // Tabbed to, the list gives its first item the focus and selects nothing.
    list.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(SelectedItem(list), -1);
    QPalette palette = list.palette();
    palette.setCurrentColorGroup(list.isActiveWindow() ? QPalette::Active : QPalette::Inactive);

    // Pixels along the top edge of the item's label, right of its picture.
    const auto topEdge = [&](int item) {
        const QRect rect = list.visualItemRect(list.topLevelItem(item));
        const QImage image = list.grab().toImage();
        std::vector<QColor> pixels;
        for (int x = rect.left() + 40; x < rect.left() + 100; ++x)
            pixels.push_back(
                WindowWorld::PixelAt(image, list.viewport()->mapTo(&list, QPoint(x, rect.top()))));
        return pixels;
    };
    const auto count = [](const std::vector<QColor>& pixels, const QColor& colour) {
        return std::count_if(pixels.begin(), pixels.end(),
                             [&](const QColor& p) { return Near(p, colour); });
    };

    const std::vector<QColor> onPlain = topEdge(0);
    EXPECT_GE(count(onPlain, palette.color(QPalette::ButtonText)), 10);
    EXPECT_GE(count(onPlain, palette.color(QPalette::Base)), 10);

    Choose(list, 1);
    const std::vector<QColor> onHighlight = topEdge(1);
    EXPECT_GE(count(onHighlight, palette.color(QPalette::HighlightedText)), 10);
    EXPECT_GE(count(onHighlight, palette.color(QPalette::Highlight)), 10);
    // The frame went with the focus.
    EXPECT_EQ(count(topEdge(0), palette.color(QPalette::ButtonText)), 0);
}

// The colour of the row's text at a column: red, black, or none (white) at all.
QColor TextColourAt(const QImage& image, int row, int rowHeight, int x, int width) {
    for (int dy = 0; dy < rowHeight; ++dy) {
        for (int dx = 0; dx < width; ++dx) {
            const QColor c = image.pixelColor(x + dx, row * rowHeight + dy);
            if (c.red() > 200 && c.green() < 80)
                return Qt::red;
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                return Qt::black;
        }
    }
    return Qt::white;
}

struct ListWorld : DialogWorld {
    using DialogWorld::DialogWorld;
    CListRegDlg& OpenList() {
        world.Control<QAbstractButton>(IDC_LIST_REGISTERS).click();
        auto* list = window->findChild<CListRegDlg*>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    static QImage Rows(CListRegDlg& list) {
        // In logical pixels, whatever the scale factor.
        const QImage image = list.List().viewport()->grab().toImage();
        return image
            .scaled(list.List().viewport()->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    static int RowHeight(CListRegDlg& list) { return list.List().sizeHintForRow(0); }
};

TEST(RegisterList, RowsWithTextFollowTheChip) {
    for (auto [dac, rows] : {std::pair{sim::DacKind::VmdA, 16}, {sim::DacKind::VmdB, 17}}) {
        ListWorld w(dac);
        CListRegDlg& list = w.OpenList();
        const QImage image = ListWorld::Rows(list);
        const int h = ListWorld::RowHeight(list);
        for (int row = 1; row <= 17; ++row) {
            EXPECT_EQ(TextColourAt(image, row, h, kAddressColumnX, 20) == QColor(Qt::black),
                      row <= rows)
                << row;
        }
    }
}

// The decimal column of each register row of a VMD-A board: red where the row is marked.
std::vector<bool> RedRows(CListRegDlg& list) {
    const QImage image = ListWorld::Rows(list);
    const int h = ListWorld::RowHeight(list);
    std::vector<bool> red;
    for (int reg = 0; reg < 16; ++reg)
        red.push_back(TextColourAt(image, reg + 1, h, kDecimalColumnX, 30) == QColor(Qt::red));
    return red;
}

TEST(RegisterList, APresetMarksItsChangesRedUntilTheNextRefresh) {
    ListWorld w;
    CListRegDlg& list = w.OpenList();
    ListWorld::Rows(list);
    const RegisterImage before = w.Image();
    w.world.Control<QAbstractButton>(IDC_DEFAULT_2CH).click();
    std::vector<bool> changed;
    for (int reg = 0; reg < 16; ++reg)
        changed.push_back(before[static_cast<std::size_t>(reg)] !=
                          w.Image()[static_cast<std::size_t>(reg)]);
    ASSERT_NE(std::count(changed.begin(), changed.end(), true), 0);
    EXPECT_EQ(RedRows(list), changed);
    // Painted again by the system, the marks stay; the next refresh takes them away.
    EXPECT_EQ(RedRows(list), changed);
    ButtonCaptioned(list, "Refresh").click();
    EXPECT_EQ(RedRows(list), std::vector<bool>(16, false));
}

// Clicking "Refresh" after moving a slider activates the list first, and the system paints
// the activated window before the click arrives; that paint must leave the marks alone.
TEST(RegisterList, AnActivationBeforeTheRefreshKeepsTheChangeMarked) {
    ListWorld w;
    CListRegDlg& list = w.OpenList();
    ListWorld::Rows(list);
    const RegisterImage before = w.Image();
    w.world.Control<QSlider>(kVolumeSliderIds[2]).setValue(100);  // Volume3, register 2
    const RegisterImage after = w.Image();
    ASSERT_NE(before[2], after[2]);
    w.window->activateWindow();
    list.activateWindow();
    QCoreApplication::processEvents();
    list.List().viewport()->repaint();
    ListWorld::Rows(list);

    ButtonCaptioned(list, "Refresh").click();
    std::vector<bool> changed;
    for (std::size_t reg = 0; reg < 16; ++reg)
        changed.push_back(before[reg] != after[reg]);
    EXPECT_EQ(RedRows(list), changed);
    const QImage image = ListWorld::Rows(list);
    const int h = ListWorld::RowHeight(list);
    for (int k = 0; k < 8; ++k) {
        const bool bitChanged = (((before[2] ^ after[2]) >> (7 - k)) & 1) != 0;
        EXPECT_EQ(
            TextColourAt(image, 3, h, kBinaryColumnX + kBitStep * k, kBitStep) == QColor(Qt::red),
            bitChanged)
            << k;
    }
    ButtonCaptioned(list, "Refresh").click();
    EXPECT_EQ(RedRows(list), std::vector<bool>(16, false));
}

TEST(RegisterList, OpensBesideTheMainWindowAndThenWhereTheUserLeftIt) {
    ListWorld w;
    CListRegDlg& list = w.OpenList();
    EXPECT_EQ(list.pos(), PlaceBeside(*w.window, list));
    const QPoint chosen = list.pos() + QPoint(37, 23);
    list.move(chosen);
    ButtonCaptioned(list, "Close").click();
    w.window->move(w.window->pos() + QPoint(5, 5));
    w.OpenList();
    EXPECT_EQ(list.pos(), chosen);
}

TEST(RegisterList, OnlyOneAndClosingTellsTheMainWindow) {
    ListWorld w;
    CListRegDlg& list = w.OpenList();
    EXPECT_TRUE(list.isVisible());
    w.world.Control<QAbstractButton>(IDC_LIST_REGISTERS).click();
    EXPECT_EQ(w.window->findChildren<CListRegDlg*>().size(), 1);
    list.close();
    EXPECT_FALSE(list.isVisible());
    EXPECT_FALSE(w.window->Controller().RegisterListOpen());
    // Reopened, it starts with nothing red, whatever changed while it was closed.
    w.Image()[3] ^= 0x10;
    w.world.Control<QAbstractButton>(IDC_LIST_REGISTERS).click();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(
        TextColourAt(ListWorld::Rows(list), 4, ListWorld::RowHeight(list), kDecimalColumnX, 30),
        QColor(Qt::black));
}

TEST(RegisterList, UnpluggingBlanksTheRows) {
    ListWorld w;
    CListRegDlg& list = w.OpenList();
    w.world.board.bus.Unplug(w.world.board.ids.front());
    WindowWorld::DeliverPostedEvents();
    const QImage image = ListWorld::Rows(list);
    const int h = ListWorld::RowHeight(list);
    EXPECT_EQ(TextColourAt(image, 0, h, kAddressColumnX, 30), QColor(Qt::black));
    for (int row = 1; row <= 17; ++row)
        EXPECT_EQ(TextColourAt(image, row, h, 0, 250), QColor(Qt::white)) << row;
}

}  // namespace
}  // namespace velmor8::ui
