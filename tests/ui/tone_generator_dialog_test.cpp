#include "ui/tone_generator_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/main_window_ids.h"
#include "stream/tone_channel_picker.h"
#include "tests/ui/stream_windows_world.h"
#include "ui/dialog_layouts.h"
#include "ui/pictures.h"

namespace velmor8::ui {
namespace {

using testing::StreamWindowsWorld;

TEST(ToneGeneratorDialog, StreamToneOpensTheGeneratorWhichStreamsUntilEscape) {
    StreamWindowsWorld world;
    // 20 bit, right justified, as the user last left them.
    world.board.state.RegisterImage[core::kModeControl1] = 0x66;
    CToneGenDlg& dialog = world.PressStreamTone();

    EXPECT_EQ(dialog.windowTitle(), "Tone Generator");
    EXPECT_EQ(dialog.size(), QSize(528, 335));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(world.streams.ToneRunning());
    EXPECT_FALSE(world.window->IsEnabled(core::IDC_FIRMWARE));
    EXPECT_EQ(world.firmware->ClockRate(), 96000);
    using World = StreamWindowsWorld;
    EXPECT_EQ(World::ControlOf<QLineEdit>(dialog, IDC_TONE_FREQUENCY).text(), "1000");
    EXPECT_EQ(World::ControlOf<QLabel>(dialog, IDC_TONE_CHANNEL).text(), "      All Channels");
    EXPECT_EQ(World::ControlOf<QComboBox>(dialog, IDC_TONE_BIT_WIDTH).currentText(), "20bit");
    EXPECT_EQ(World::ControlOf<QComboBox>(dialog, IDC_TONE_ALIGNMENT).currentText(), "RJ");
    EXPECT_EQ(World::ControlOf<QComboBox>(dialog, IDC_TONE_RATE).currentText(), "96kHz");
    EXPECT_EQ(World::ControlOf<QComboBox>(dialog, IDC_TONE_RATE).count(), 6);

    // A second press only brings the generator forward.
    static_cast<QPushButton*>(world.window->Control(core::IDC_STREAM_TONE))->click();
    EXPECT_EQ(world.tone->Dialog(), &dialog);

    // The rate list follows the keyboard, and the clock follows the list.
    QComboBox& rates = World::ControlOf<QComboBox>(dialog, IDC_TONE_RATE);
    rates.setFocus();
    QTest::keyClick(&rates, Qt::Key_Down);
    EXPECT_EQ(rates.currentText(), "88.2kHz");
    EXPECT_EQ(world.firmware->ClockRate(), 88200);
    EXPECT_EQ(dialog.Generator().RateIndex(), 3);

    QPointer<CToneGenDlg> alive(&dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(world.streams.ToneRunning());
    EXPECT_TRUE(world.streamState.FeederFinished.IsSet());
    EXPECT_TRUE(world.window->IsEnabled(core::IDC_FIRMWARE));
    EXPECT_EQ(world.tone->Dialog(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(ToneGeneratorDialog, ClicksPickTheSpeakerAndItsPictureLightsUp) {
    StreamWindowsWorld world;
    CToneGenDlg& dialog = world.PressStreamTone();
    const QImage frontLeftOn = StreamWindowsWorld::SpeakerArea(dialog, 0);

    const stream::ToneSpeaker& center = stream::kToneSpeakers[2];
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(center.left + 5, center.top + 5));
    EXPECT_EQ(StreamWindowsWorld::ControlOf<QLabel>(dialog, IDC_TONE_CHANNEL).text(),
              "Center (ch 5)");
    EXPECT_EQ(dialog.Generator().ToneChannel(), 4);
    for (int order = 0; order < 8; ++order)
        EXPECT_EQ(dialog.SpeakerOn(order), order == 2) << order;
    EXPECT_NE(StreamWindowsWorld::SpeakerArea(dialog, 0), frontLeftOn);

    // Enter in the box presses "Set", the default button.
    QLineEdit& box = StreamWindowsWorld::ControlOf<QLineEdit>(dialog, IDC_TONE_FREQUENCY);
    box.setFocus();
    box.setText("440");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(dialog.Generator().Frequencies()[4], 440);

    // The panel between the speakers is no speaker.
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(270, 180));
    EXPECT_EQ(dialog.Generator().ToneChannel(), stream::kAllToneChannels);
    EXPECT_EQ(box.text(), "440");
    EXPECT_EQ(StreamWindowsWorld::SpeakerArea(dialog, 0), frontLeftOn);
    EXPECT_TRUE(world.board.messages.Texts().empty());
}

TEST(ToneGeneratorDialog, EveryPictureFillsItsSpeakersRectangle) {
    const QPixmap background = LoadPicture(IDD_TONE_GENERATOR);
    EXPECT_EQ(background.size(), QSize(528, 335));
    for (std::size_t order = 0; order < stream::kToneSpeakers.size(); ++order) {
        const stream::ToneSpeaker& s = stream::kToneSpeakers[order];
        const QSize place(s.right - s.left, s.bottom - s.top);
        EXPECT_EQ(LoadPicture(kToneChannelOff[order]).size(), place) << order;
        EXPECT_EQ(LoadPicture(kToneChannelOn[order]).size(), place) << order;
    }
}

TEST(ToneGeneratorDialog, AnUnpluggedBoardOrTheMainWindowsCloseEndsTheTone) {
    enum class Ending { Unplug, CloseMainWindow };
    for (Ending ending : {Ending::Unplug, Ending::CloseMainWindow}) {
        SCOPED_TRACE(static_cast<int>(ending));
        StreamWindowsWorld world;
        QPointer<CToneGenDlg> dialog(&world.PressStreamTone());
        ASSERT_TRUE(world.streams.ToneRunning());
        if (ending == Ending::Unplug) {
            world.board.bus.Unplug(world.board.ids.front());
            // The device change, and what it sets off.
            for (int round = 0; round < 4; ++round)
                QCoreApplication::processEvents();
        } else {
            world.window->close();
        }
        EXPECT_FALSE(world.streams.ToneRunning());
        EXPECT_TRUE(world.streamState.FeederFinished.IsSet());
        EXPECT_TRUE(world.streamState.SenderFinished.IsSet());
        EXPECT_EQ(world.tone->Dialog(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

}  // namespace
}  // namespace velmor8::ui
