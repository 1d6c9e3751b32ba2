// Where the windows open: the placement model on the screens users have (1280x1024, 1024x768,
// 2560x1440) with the main window's real controls, then the real windows offscreen, where
// they open beside the main window and where they were put, this run and the next.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <fstream>

#include "core/main_window_ids.h"
#include "tests/ui/config_folder.h"
#include "tests/ui/demo_windows.h"
#include "tests/ui/stream_windows_world.h"
#include "ui/board_window_access.h"
#include "ui/downloader_dialog.h"
#include "ui/main_window_template.h"
#include "ui/placement_model.h"
#include "ui/register_list_dialog.h"
#include "ui/window_placement.h"

namespace velmor8::ui {
namespace {

using placement::Point;
using placement::Rect;
using placement::Size;
using placement::Surroundings;

const Rect k1280x1024(0, 0, 1280, 1024);
const Rect k1024x768(0, 0, 1024, 768);
const Rect k2560x1440(0, 0, 2560, 1440);

// A window frame as desktops draw it: a title bar and a thin border.
constexpr int kBorder = 1;
constexpr int kTitleBar = 26;
Size Framed(int width, int height) {
    return {width + 2 * kBorder, height + kTitleBar + kBorder};
}

const Size kMainFrame = Framed(671, 384);
const Size kToneFrame = Framed(kToneGeneratorSize.width, kToneGeneratorSize.height);
const Size kPlaylistFrame = Framed(528, 244);
const Size kRegisterListFrame = Framed(kRegisterListSize.width, kRegisterListSize.height);
// The demo's board window at the size its layout asks for in the dialog font.
const Size kBoardFrame = Framed(300, 440);
const int kToolWidths[] = {kToneFrame.width, kPlaylistFrame.width, kRegisterListFrame.width,
                           kBoardFrame.width};

// The main window's controls (its template's, group boxes aside) with its frame at this place.
std::vector<Rect> MainControls(Point frame) {
    std::vector<Rect> controls;
    for (const ControlTemplate& control : MainWindowTemplate().controls) {
        if (control.kind == ControlKind::GroupBox)
            continue;
        const PixelRect r = ToPixels(control.rect);
        controls.emplace_back(frame.x + kBorder + r.x, frame.y + kTitleBar + r.y, r.width,
                              r.height);
    }
    return controls;
}

Surroundings Around(Point main, const Rect& screen, std::vector<Rect> others = {}) {
    return {Rect(main, kMainFrame), MainControls(main), screen, std::move(others)};
}

int ControlsCovered(const Surroundings& around, const Rect& window) {
    return static_cast<int>(std::ranges::count_if(
        around.controls, [&](const Rect& control) { return control.Intersects(window); }));
}

// The fewest controls a window of this size covers anywhere on the screen, tried every few
// pixels: the model, which tries every place that matters, must do as well.
constexpr int kGridStep = 6;
int FewestCoveredOnAGrid(const Surroundings& around, Size tool) {
    int fewest = static_cast<int>(around.controls.size());
    const Rect& s = around.screen;
    for (int y = s.y; y + tool.height <= s.Bottom(); y += kGridStep) {
        for (int x = s.x; x + tool.width <= s.Right(); x += kGridStep)
            fewest = std::min(fewest, ControlsCovered(around, Rect(Point{x, y}, tool)));
    }
    return fewest;
}

struct Tool {
    const char* name;
    Size frame;
};
const Tool kTools[] = {{"tone generator", kToneFrame},
                       {"playlist", kPlaylistFrame},
                       {"register list", kRegisterListFrame},
                       {"emulated board window", kBoardFrame}};

// Wherever the main window stands, each tool window opens wholly on the screen and covers no
// more of its controls than it must.
void ExpectOnScreenCoveringTheFewest(Point main, const Rect& screen) {
    const Surroundings around = Around(main, screen);
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const Rect placed(placement::PlaceBeside(around, tool.frame), tool.frame);
        EXPECT_TRUE(screen.Contains(placed));
        EXPECT_EQ(ControlsCovered(around, placed), FewestCoveredOnAGrid(around, tool.frame));
    }
}

TEST(WindowPlacement, TheMainWindowFirstOpensWithRoomBesideItForTheWidestToolThatFits) {
    struct Case {
        const char* what;
        Rect screen;
        int roomFor;  // the widest tool window that fits beside it
    };
    const Case cases[] = {{"1280x1024", k1280x1024, kToneFrame.width},
                          {"1024x768", k1024x768, kBoardFrame.width},
                          {"2560x1440", k2560x1440, kToneFrame.width}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Point main = placement::PlaceMainWindow(kMainFrame, kToolWidths, c.screen);
        const int group = kMainFrame.width + placement::kWindowGap + c.roomFor;
        EXPECT_EQ(main.x, c.screen.x + (c.screen.width - group) / 2);
        EXPECT_EQ(main.y, c.screen.y + (c.screen.height - kMainFrame.height) / 2);
    }
    // Too narrow a screen for any of them beside it: centred.
    const Rect narrow(0, 0, 800, 600);
    EXPECT_EQ(placement::PlaceMainWindow(kMainFrame, kToolWidths, narrow),
              (Point{(800 - kMainFrame.width) / 2, (600 - kMainFrame.height) / 2}));
}

TEST(WindowPlacement, BesideTheMainWindowAtItsFirstPlaceOnEveryScreen) {
    struct Case {
        const char* what;
        Rect screen;
        // The tools that open to the right of the main window, level with it, covering
        // nothing; the others cover the fewest controls there are to cover.
        std::vector<const char*> onTheRight;
    };
    const Case cases[] = {
        {"1280x1024",
         k1280x1024,
         {"tone generator", "playlist", "register list", "emulated board window"}},
        {"1024x768", k1024x768, {"register list", "emulated board window"}},
        {"2560x1440",
         k2560x1440,
         {"tone generator", "playlist", "register list", "emulated board window"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Point main = placement::PlaceMainWindow(kMainFrame, kToolWidths, c.screen);
        ExpectOnScreenCoveringTheFewest(main, c.screen);
        const Surroundings around = Around(main, c.screen);
        for (const char* name : c.onTheRight) {
            const Tool& tool = *std::ranges::find_if(
                kTools, [&](const Tool& t) { return std::string_view(t.name) == name; });
            EXPECT_EQ(placement::PlaceBeside(around, tool.frame),
                      (Point{main.x + kMainFrame.width + placement::kWindowGap, main.y}))
                << name;
        }
    }
}

// The user has put the main window in the middle of the screen, or in a corner: the tools go
// where they cover the fewest of its controls, never off the screen.
TEST(WindowPlacement, BesideTheMainWindowWhereverTheUserPutIt) {
    for (const Rect& screen : {k1280x1024, k1024x768, k2560x1440}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const Point centred{(screen.width - kMainFrame.width) / 2,
                            (screen.height - kMainFrame.height) / 2};
        ExpectOnScreenCoveringTheFewest(centred, screen);
        ExpectOnScreenCoveringTheFewest({0, 0}, screen);
        ExpectOnScreenCoveringTheFewest(
            {screen.width - kMainFrame.width, screen.height - kMainFrame.height}, screen);
    }
}

// What the issue saw: at 1024x768 the register list's fallback covered "Close", "Help", the
// automute and the mode controls, and the tone generator "Mute DAC's" and most sliders.
TEST(WindowPlacement, WithoutRoomTheMainWindowsKeyControlsStayFree) {
    const Point centred{(k1024x768.width - kMainFrame.width) / 2,
                        (k1024x768.height - kMainFrame.height) / 2};
    const Surroundings around = Around(centred, k1024x768);
    const auto control = [&](int id) {
        std::size_t k = 0;
        for (const ControlTemplate& t : MainWindowTemplate().controls) {
            if (t.kind == ControlKind::GroupBox)
                continue;
            if (t.id == id)
                return around.controls[k];
            ++k;
        }
        ADD_FAILURE() << id;
        return Rect();
    };
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const Rect placed(placement::PlaceBeside(around, tool.frame), tool.frame);
        for (int id :
             {core::IDC_MUTE_DACS, core::IDC_CLOSE, core::IDC_STREAM_TONE, core::IDC_STREAM_AUDIO})
            EXPECT_FALSE(placed.Intersects(control(id))) << id;
    }
}

TEST(WindowPlacement, ASideWhereAnotherWindowStandsCountsAsTaken) {
    const Size tool(280, 420);
    const Rect owner(300, 50, 671, 384);
    const Point right{300 + 671 + placement::kWindowGap, 50};
    const Point left{300 - placement::kWindowGap - 280, 50};
    const Rect boardWindow(987, 50, 250, 300);
    struct Case {
        const char* what;
        Rect owner;
        Rect screen;
        std::vector<Rect> others;
        Point expected;
    };
    const Case cases[] = {
        {"room on the right", owner, k1280x1024, {}, right},
        {"room only on the left", Rect(600, 50, 671, 384), k1280x1024, {}, Point{312, 50}},
        {"another window on the right", owner, k1280x1024, {boardWindow}, left},
        {"other windows on both sides",
         owner,
         k1280x1024,
         {boardWindow, Rect(0, 300, 100, 100)},
         right},
        {"low on the screen", Rect(100, 700, 671, 150), k1280x1024, {}, Point{779, 604}},
        {"a second screen", Rect(1400, 0, 300, 200), Rect(1280, 0, 800, 600), {}, Point{1708, 0}},
        {"a screen smaller than the window",
         Rect(0, 0, 300, 200),
         Rect(0, 0, 200, 300),
         {},
         Point{0, 0}},
    };
    for (const Case& c : cases) {
        const Surroundings around{c.owner, {}, c.screen, c.others};
        EXPECT_EQ(placement::PlaceBeside(around, tool), c.expected) << c.what;
    }
}

TEST(WindowPlacement, ARememberedPlaceCountsWhileItsTitleBarShowsOnAScreen) {
    const Rect screens[] = {k1280x1024, Rect(1280, 0, 1024, 768)};
    const Size window(528, 360);
    struct Case {
        const char* what;
        Point at;
        bool reachable;
    };
    const Case cases[] = {
        {"on the first screen", {100, 100}, true},
        {"on the second screen", {1400, 300}, true},
        {"across both screens", {1000, 100}, true},
        {"half below the second screen", {1400, 600}, true},
        {"where a screen that is gone stood", {-1200, 100}, false},
        {"its title bar above the screens", {100, -30}, false},
        {"all but a corner past the right edge", {2250, 100}, false},
        {"below the second screen", {1400, 760}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placement::ReachableOnAScreen(Rect(c.at, window), screens), c.reachable)
            << c.what;
}

// The real windows on the screen the tests run on (offscreen, registered again on screens of
// the sizes above).

using testing::ScopedConfigFolder;

QRect AvailableScreen() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Wholly on the screen where it fits there, its top left corner showing where it does not.
void ExpectOnTheScreen(const QWidget& window) {
    const QRect screen = AvailableScreen();
    const QRect frame = window.frameGeometry();
    if (frame.width() <= screen.width() && frame.height() <= screen.height())
        EXPECT_TRUE(screen.contains(frame)) << window.windowTitle().toStdString();
    else
        EXPECT_TRUE(screen.contains(frame.topLeft())) << window.windowTitle().toStdString();
}

std::vector<QRect> VisibleControls(const CVelmor8Dlg& main) {
    std::vector<QRect> controls;
    for (const QWidget* child : main.findChildren<QWidget*>()) {
        if (child->window() == &main && child->property("controlId").isValid() &&
            child->isVisibleTo(&main))
            controls.emplace_back(child->mapToGlobal(QPoint(0, 0)), child->size());
    }
    return controls;
}

// With the main window where it first opens, a tool window that fits beside it covers none of
// its controls.
void ExpectBesideCoveringNothingWhereItFits(const CVelmor8Dlg& main, const QWidget& tool) {
    const bool fits =
        main.frameGeometry().right() + placement::kWindowGap + tool.frameGeometry().width() <=
        AvailableScreen().right();
    if (!fits)
        return;
    for (const QRect& control : VisibleControls(main))
        EXPECT_FALSE(control.intersects(tool.frameGeometry())) << tool.windowTitle().toStdString();
}

TEST(WindowsOnTheScreen, ToneGeneratorAndPlaylistOpenBesideTheMainWindowThenWhereTheyWerePut) {
    testing::StreamWindowsWorld world;
    const int widths[] = {kToneGeneratorSize.width};
    world.window->move(PlaceMainWindow(*world.window, widths));

    CToneGenDlg& tone = world.PressStreamTone();
    EXPECT_EQ(tone.pos(), PlaceBeside(*world.window, tone));
    ExpectOnTheScreen(tone);
    ExpectBesideCoveringNothingWhereItFits(*world.window, tone);
    const QPoint tonePut = tone.pos() + QPoint(11, 7);
    tone.move(tonePut);
    testing::StreamWindowsWorld::ControlOf<QPushButton>(tone, IDC_TONE_CLOSE).click();

    CPlaylistDlg& playlist = world.PressStreamAudio();
    EXPECT_EQ(playlist.windowTitle(), QStringLiteral("Playlist"));
    EXPECT_EQ(playlist.pos(), PlaceBeside(*world.window, playlist));
    ExpectOnTheScreen(playlist);
    ExpectBesideCoveringNothingWhereItFits(*world.window, playlist);
    const QPoint playlistPut = playlist.pos() + QPoint(5, 13);
    playlist.move(playlistPut);
    playlist.close();
    QCoreApplication::processEvents();

    EXPECT_EQ(world.PressStreamTone().pos(), tonePut);
    world.board.messages.AnswerNext(true);  // stop the tone for the playlist
    EXPECT_EQ(world.PressStreamAudio().pos(), playlistPut);
}

TEST(WindowsOnTheScreen, APlaceIsKeptFromOneRunToTheNextWhileItIsOnAScreen) {
    ScopedConfigFolder config;
    QPoint put;
    {
        testing::StreamWindowsWorld firstRun;
        CToneGenDlg& tone = firstRun.PressStreamTone();
        put = tone.pos() + QPoint(3, 9);
        tone.move(put);
        testing::StreamWindowsWorld::ControlOf<QPushButton>(tone, IDC_TONE_CLOSE).click();
    }
    ASSERT_TRUE(std::filesystem::exists(config.PlacesFile()));
    {
        testing::StreamWindowsWorld nextRun;
        EXPECT_EQ(nextRun.PressStreamTone().pos(), put);
    }
    // A screen the window was put on is gone, or the file is broken: it opens beside.
    for (const char* text : {"tone-generator -9000 40\n", "tone-generator 40\n"}) {
        std::ofstream(config.PlacesFile()) << text;
        testing::StreamWindowsWorld run;
        CToneGenDlg& tone = run.PressStreamTone();
        EXPECT_EQ(tone.pos(), PlaceBeside(*run.window, tone)) << text;
    }
}

TEST(WindowsOnTheScreen, TheClosedBoardWindowComesBackWithItsKeyOrTheMainWindowsMenu) {
    testing::DemoWindows demo(demo::DemoBoard::VmdA);
    demo.Open();
    demo.window->show();
    BoardWindowAccess access(*demo.window, *demo.boardWindow, demo.window->Places());
    access.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(demo.boardWindow.get()));
    EXPECT_EQ(demo.boardWindow->pos(), PlaceBeside(*demo.window, *demo.boardWindow));
    ExpectOnTheScreen(*demo.boardWindow);
    const QPoint put = demo.boardWindow->pos() + QPoint(6, 4);
    demo.boardWindow->move(put);

    demo.boardWindow->close();
    QTest::keyClick(demo.window.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(demo.boardWindow->isVisible());
    EXPECT_EQ(demo.boardWindow->pos(), put);

    demo.boardWindow->close();
    EXPECT_TRUE(demo.window->actions().contains(&access.MenuEntry()));
    EXPECT_EQ(demo.window->contextMenuPolicy(), Qt::ActionsContextMenu);
    access.MenuEntry().trigger();
    EXPECT_TRUE(demo.boardWindow->isVisible());

    // Half-way through an upgrade, from inside the downloader that is open over the main
    // window.
    demo.boardWindow->close();
    demo.chooser.next = testing::DemoWindows::DemoFirmwareFile();
    bool shown = false;
    testing::WhenDownloaderShows([&](CDownloaderDlg& dialog) {
        QTest::keyClick(&dialog, Qt::Key_E, Qt::ControlModifier);
        shown = demo.boardWindow->isVisible();
        dialog.CloseButton().click();
    });
    qobject_cast<QAbstractButton*>(demo.window->Control(core::IDC_FIRMWARE))->click();
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace velmor8::ui
