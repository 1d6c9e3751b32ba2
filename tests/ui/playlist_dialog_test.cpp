#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/main_window_ids.h"
#include "stream/playlist_entries.h"
#include "tests/stream/playing_board_world.h"
#include "tests/stream/test_wav_files.h"
#include "tests/support/recording_main_view.h"
#include "ui/playlist_dialog.h"

namespace velmor8::testing {
namespace {

using ui::PlaylistButton;

TEST(PlaylistButtons, ClicksActInsideTheirRangesWithBothEndsIncluded) {
    struct Case {
        QPoint point;
        std::optional<PlaylistButton> button;
    };
    const std::vector<Case> cases{
        {{17, 211}, PlaylistButton::Previous},
        {{46, 239}, PlaylistButton::Previous},
        {{56, 220}, PlaylistButton::Play},
        {{77, 220}, PlaylistButton::Play},
        {{88, 220}, PlaylistButton::Pause},
        {{116, 220}, PlaylistButton::Pause},
        {{127, 220}, PlaylistButton::Stop},
        {{151, 220}, PlaylistButton::Stop},
        {{165, 220}, PlaylistButton::Next},
        {{193, 220}, PlaylistButton::Next},
        {{450, 220}, PlaylistButton::Add},
        {{477, 220}, PlaylistButton::Add},
        {{487, 220}, PlaylistButton::Remove},
        {{516, 220}, PlaylistButton::Remove},
        {{16, 220}, std::nullopt},
        {{47, 220}, std::nullopt},
        {{300, 220}, std::nullopt},
        {{517, 220}, std::nullopt},
        {{60, 210}, std::nullopt},
        {{60, 240}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::make_pair(c.point.x(), c.point.y())));
        EXPECT_EQ(ui::PlaylistButtonAt(c.point), c.button);
    }
}

// The playlist window over a board that plays, with a plain window as its owner.
struct DialogWorld : PlayingBoardWorld {
    DialogWorld() {
        state.PlaylistOpen.Set(true);
        state.SerialFormatLocked.Set(true);
        mainView.SetEnabled(core::IDC_FIRMWARE, false);
        dialog = std::make_unique<ui::CPlaylistDlg>(Context(), [this] { ++closedByUser; });
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    ui::PlaylistDialogContext Context() {
        return {state, control,  protocol,
                time,  messages, forceTwoChannel,
                owner, mainView, [this](QWidget&) { return std::exchange(toChoose, {}); }};
    }

    void Click(QPoint point) { QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, point); }
    QString Status() const {
        return static_cast<QLabel*>(dialog->Control(ui::kPlaylistStatus))->text();
    }
    QTreeWidget& List() const {
        return *static_cast<QTreeWidget*>(dialog->Control(ui::kPlaylistList));
    }
    // The middle of the play picture, in the grab's device pixels.
    QRgb PlayPixel() const {
        const QImage image = dialog->grab().toImage();
        return image.pixel((QPointF(66, 225) * image.devicePixelRatio()).toPoint());
    }

    stream::SharedValue forceTwoChannel{1};
    QWidget owner;
    RecordingMainView mainView;
    std::vector<std::string> toChoose;
    int closedByUser = 0;
    std::unique_ptr<ui::CPlaylistDlg> dialog;
};

TEST(PlaylistDialog, ThePictureButtonsAddPlayAndStop) {
    TestFolder folder;
    DialogWorld world;
    const std::string wav = folder.Wav("tune.wav", SampleFormat::Pcm16, 96000, 2, 200000);
    world.toChoose = {wav, folder.File("song.WAV")};
    world.Click({460, 225});  // add
    ASSERT_EQ(world.List().topLevelItemCount(), 1);
    EXPECT_EQ(world.List().topLevelItem(0)->text(0).toStdString(), "wav  " + wav);
    EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{stream::kNotSupportedText});

    const QRgb idle = world.PlayPixel();
    world.Click({66, 225});  // play
    EXPECT_EQ(world.Status(), QString::fromUtf8(stream::kStreamPlayingText));
    EXPECT_TRUE(world.dialog->Playlist().Running());
    EXPECT_NE(world.PlayPixel(), idle) << "the play picture shows its playing image";
    world.Click({100, 225});  // pause
    EXPECT_EQ(world.Status(), QString::fromUtf8(stream::kStreamPausedText));
    world.Click({140, 225});  // stop
    EXPECT_EQ(world.Status(), QString());
    EXPECT_FALSE(world.dialog->Playlist().Running());
    EXPECT_EQ(world.PlayPixel(), idle);
}

TEST(PlaylistDialog, ATrackEndMovesOnToTheNextEntry) {
    TestFolder folder;
    DialogWorld world;
    world.toChoose = {folder.Wav("short.wav", SampleFormat::Pcm16, 48000, 1, 500), "/m/b.mp3"};
    world.Click({460, 225});
    world.Click({66, 225});
    // The track's end arrives as a posted message; the second entry cannot play.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !world.messages.Texts().empty(); }, 30000));
    EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{stream::kNotConvertedText});
    EXPECT_EQ(world.dialog->Playlist().CurrentTrack(), 1);
    EXPECT_EQ(world.List().currentItem(), world.List().topLevelItem(1));
}

// Tracks that play far longer than a test takes, also under the thread sanitizer on a busy
// machine: one that ended by itself meanwhile would change the track the test looks at.
constexpr std::int64_t kLongTrackFrames = 20 * 44100;

// A track change holds the window's thread for its stop and clock sequences. A click on
// "Remove" queued meanwhile, meant for the track that was playing, must not remove the track
// that plays afterwards; a click made once the window is free again does.
TEST(PlaylistDialog, AClickQueuedDuringATrackChangeChangesNothing) {
    struct Case {
        const char* name;
        std::int64_t firstTrackFrames;  // short: the track ends by itself
        bool clickNext;
    };
    TestFolder folder;
    for (const Case& c :
         {Case{"Next clicked", kLongTrackFrames, true}, Case{"the track ended", 500, false}}) {
        SCOPED_TRACE(c.name);
        DialogWorld world;
        world.toChoose = {
            folder.Wav("first.wav", SampleFormat::Pcm16, 44100, 2, c.firstTrackFrames),
            folder.Wav("second.wav", SampleFormat::Pcm16, 44100, 2, kLongTrackFrames)};
        world.Click({460, 225});  // add
        world.Click({66, 225});   // play
        ASSERT_TRUE(world.dialog->Playlist().Running());

        // The stop's first wait, with the DACs muted, is where the click comes in.
        world.time.During(500, 1, [&] {
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QCoreApplication::postEvent(
                    world.dialog.get(),
                    new QMouseEvent(
                        type, QPointF(500, 225), world.dialog->mapToGlobal(QPointF(500, 225)),
                        Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier));
            }
        });
        if (c.clickNext)
            world.Click({170, 225});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !world.time.CuePending(); }, 30000));
        QCoreApplication::processEvents();

        EXPECT_EQ(world.List().topLevelItemCount(), 2);
        EXPECT_EQ(world.dialog->Playlist().CurrentTrack(), 1);
        EXPECT_TRUE(world.dialog->Playlist().Running());
        EXPECT_EQ(world.Status(), QString::fromUtf8(stream::kStreamPlayingText));

        world.Click({500, 225});  // remove, with the window free: the playing entry goes
        EXPECT_EQ(world.List().topLevelItemCount(), 1);
        EXPECT_FALSE(world.dialog->Playlist().Running());
    }
}

// The main window may close the playlist (a device change, the program's end) while the
// playlist delivers the input that queued during a track change. The window then goes only
// once its handler has returned, never from under it.
TEST(PlaylistDialog, ClosedWhileDroppingQueuedInputTheWindowGoesAfterItsHandler) {
    TestFolder folder;
    DialogWorld world;
    world.dialog.reset();
    ui::PlaylistDialogOwner owner(world.Context());
    owner.Open();
    const QPointer<ui::CPlaylistDlg> dialog = owner.Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    world.toChoose = {folder.Wav("first.wav", SampleFormat::Pcm16, 44100, 2, kLongTrackFrames),
                      folder.Wav("second.wav", SampleFormat::Pcm16, 44100, 2, kLongTrackFrames)};
    QTest::mouseClick(dialog.data(), Qt::LeftButton, {}, {460, 225});  // add
    QTest::mouseClick(dialog.data(), Qt::LeftButton, {}, {66, 225});   // play

    world.time.During(500, 1, [&] { QTimer::singleShot(0, [&] { owner.Close(); }); });
    QTest::mouseClick(dialog.data(), Qt::LeftButton, {}, {170, 225});  // next
    EXPECT_EQ(owner.Dialog(), nullptr);
    ASSERT_FALSE(dialog.isNull()) << "deleted inside its own handler";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Playlist().Running());
    EXPECT_FALSE(world.state.PlaylistOpen.IsSet());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(PlaylistDialog, ForceTwoChannelAndCloseReachTheirFlags) {
    DialogWorld world;
    auto* box = static_cast<QCheckBox*>(world.dialog->Control(ui::kPlaylistForceTwoChannel));
    EXPECT_TRUE(box->isChecked()) << "the box opens as it was left";
    box->click();
    EXPECT_FALSE(world.forceTwoChannel.IsSet());

    QTest::keyClick(world.dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(world.dialog->isVisible()) << "Escape does nothing";
    static_cast<QPushButton*>(world.dialog->Control(ui::kPlaylistClose))->click();
    EXPECT_EQ(world.closedByUser, 1);
    EXPECT_FALSE(world.dialog->isVisible());
    EXPECT_FALSE(world.state.PlaylistOpen.IsSet());
    EXPECT_FALSE(world.state.SerialFormatLocked.IsSet());
    EXPECT_TRUE(world.mainView.IsEnabled(core::IDC_FIRMWARE));
}

}  // namespace
}  // namespace velmor8::testing
