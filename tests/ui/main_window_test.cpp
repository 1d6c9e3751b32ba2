#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTimerEvent>
#include <cmath>
#include <set>

#include "core/main_window_ids.h"
#include "core/slider_colours.h"
#include "tests/ui/window_world.h"
#include "ui/custom_draw_slider.h"
#include "ui/pictures.h"
#include "ui/window_events.h"

namespace velmor8::ui {
namespace {

using namespace core;
using testing::WindowWorld;

const QColor kGrey(160, 160, 160);

QColor ToQColor(Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

void Click(WindowWorld& world, int id) {
    world.Control<QAbstractButton>(id).click();
}

persist::ConfigRecord Settings(std::array<int, 8> trims = {}) {
    persist::ConfigRecord record;
    record.TrimPosition = trims;
    return record;
}

// Every control that needs a usable board.
constexpr std::array kBoardControls{IDC_STREAM_AUDIO,
                                    IDC_STREAM_TONE,
                                    IDC_AP_FILES,
                                    IDC_MUTE_DACS,
                                    IDC_DEFAULT,
                                    IDC_DEFAULT_2CH,
                                    IDC_DSD_DEFAULTS,
                                    IDC_LIST_REGISTERS,
                                    IDC_READ,
                                    IDC_WRITE,
                                    IDC_ADDRESS,
                                    IDC_DATA,
                                    IDC_VOLUME_CFG,
                                    IDC_QUANTIZER_SETTINGS,
                                    IDC_CHANNEL_REMAPPING,
                                    IDC_BANDWIDTH_ROLLOFF,
                                    IDC_LOCK_ALL_TRIMS,
                                    IDC_TIME_SLIDER,
                                    IDC_THRESHOLD_SLIDER,
                                    IDC_AUTOMUTE_CHANGE,
                                    IDC_MODE1_CHANGE,
                                    IDC_MODE2_CHANGE,
                                    IDC_MODE3_CHANGE};

// The texts of every static control but the connection line.
std::vector<QLabel*> TextsOtherThanTheStatusLine(CVelmor8Dlg& window) {
    std::vector<QLabel*> texts;
    for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->property("controlId").toInt() != IDC_STATUS_LINE)
            texts.push_back(label);
    }
    return texts;
}

// The thumb's centre and a point on its outline, in window coordinates.
QPoint ThumbCentre(CVelmor8Dlg& window, CCustomDrawSliderCtrl& slider) {
    return slider.mapTo(&window, slider.ThumbRect().center());
}
QPoint ThumbOutline(CVelmor8Dlg& window, CCustomDrawSliderCtrl& slider) {
    const QRect thumb = slider.ThumbRect();
    return slider.mapTo(&window, QPoint(thumb.left(), thumb.center().y()));
}

TEST(MainWindow, StartWithoutABoardLeavesOnlyTheToolButtonsUsable) {
    WindowWorld world;
    CVelmor8Dlg& window = world.Open();

    for (int id : kBoardControls)
        EXPECT_FALSE(world.Control<QWidget>(id).isEnabled()) << id;
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_FALSE(world.Control<QWidget>(kVolumeSliderIds[k]).isEnabled());
        EXPECT_FALSE(world.Control<QWidget>(kPolarityBoxIds[k]).isEnabled());
        EXPECT_EQ(world.Control<QLabel>(kVolumeLabelIds[k]).text(), "---");
    }
    for (int id : {IDC_FIRMWARE, IDC_ABOUT, IDC_HELP, IDC_CLOSE})
        EXPECT_TRUE(world.Control<QWidget>(id).isEnabled()) << id;

    QLabel& status = world.Control<QLabel>(IDC_STATUS_LINE);
    EXPECT_EQ(status.text(), "USB Device Not Found");
    EXPECT_EQ(status.palette().color(QPalette::WindowText), QColor(Qt::black));
    for (QLabel* label : TextsOtherThanTheStatusLine(window))
        EXPECT_EQ(label->palette().color(QPalette::WindowText), kGrey)
            << label->text().toStdString();

    auto& slider = world.Control<CCustomDrawSliderCtrl>(kVolumeSliderIds[0]);
    EXPECT_EQ(WindowWorld::PixelAt(world.Grab(), ThumbCentre(window, slider)), kGrey);
}

struct ChipCase {
    sim::DacKind dac;
    const char* statusLine;
    bool volumeCfg;
    bool quantizerAndRemapping;
    bool polarityUsable;
};

TEST(MainWindow, BoardControlsFollowTheChip) {
    const ChipCase cases[] = {
        {sim::DacKind::VmdA, "USB Connection Established, DAC VMD-A", false, true, true},
        {sim::DacKind::VmdB, "USB Connection Established, DAC VMD-B", true, false, false},
    };
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(c.statusLine);
        WindowWorld world;
        persist::ConfigRecord settings = Settings();
        settings.Registers[kChannelPolarity - 8] = 0x05;  // channels 1 and 3 inverted
        world.SaveSettings(settings);
        world.board.PlugBoard({.dac = c.dac});
        CVelmor8Dlg& window = world.Open();

        EXPECT_EQ(world.Control<QLabel>(IDC_STATUS_LINE).text(), c.statusLine);
        EXPECT_EQ(world.Control<QWidget>(IDC_VOLUME_CFG).isEnabled(), c.volumeCfg);
        EXPECT_EQ(world.Control<QWidget>(IDC_QUANTIZER_SETTINGS).isEnabled(),
                  c.quantizerAndRemapping);
        EXPECT_EQ(world.Control<QWidget>(IDC_CHANNEL_REMAPPING).isEnabled(),
                  c.quantizerAndRemapping);
        for (int id : {IDC_STREAM_AUDIO, IDC_STREAM_TONE, IDC_BANDWIDTH_ROLLOFF, IDC_MUTE_DACS})
            EXPECT_TRUE(world.Control<QWidget>(id).isEnabled()) << id;
        for (int k = 0; k < kChannelCount; ++k) {
            auto& box = world.Control<QAbstractButton>(kPolarityBoxIds[k]);
            EXPECT_EQ(box.isEnabled(), c.polarityUsable) << k;
            EXPECT_EQ(box.isChecked(), c.polarityUsable && (k == 0 || k == 2)) << k;
        }
        for (QLabel* label : TextsOtherThanTheStatusLine(window))
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

TEST(MainWindow, ThumbColourFollowsThePositionAndTurnsGreyWhenDisabled) {
    WindowWorld world;
    world.SaveSettings(Settings());
    world.board.PlugBoard();
    CVelmor8Dlg& window = world.Open();
    world.Control<QWidget>(IDC_CLOSE).setFocus();
    auto& slider = world.Control<CCustomDrawSliderCtrl>(kVolumeSliderIds[0]);

    for (int position : {0, 128, 256}) {
        SCOPED_TRACE(position);
        slider.setValue(position);  // as a drag does
        const QImage image = world.Grab();
        const QColor base = ToQColor(VolumeColour(position));
        EXPECT_EQ(WindowWorld::PixelAt(image, ThumbCentre(window, slider)), base);
        EXPECT_EQ(WindowWorld::PixelAt(image, ThumbOutline(window, slider)).rgb(),
                  ColorAdjustLuma(base, kDarkenOutline).rgb());
    }
    EXPECT_EQ(ToQColor(VolumeColour(0)), QColor(0, 255, 0));
    EXPECT_EQ(ToQColor(VolumeColour(128)), QColor(128, 128, 0));
    EXPECT_EQ(ToQColor(VolumeColour(256)), QColor(255, 0, 0));

    Click(world, IDC_MUTE_DACS);  // disables the channel sliders
    ASSERT_FALSE(slider.isEnabled());
    const QImage muted = world.Grab();
    EXPECT_EQ(WindowWorld::PixelAt(muted, ThumbCentre(window, slider)), kGrey);
    const QColor outline = WindowWorld::PixelAt(muted, ThumbOutline(window, slider));
    EXPECT_EQ(outline.rgb(), ColorAdjustLuma(kGrey, kDarkenOutline).rgb());
    EXPECT_LT(outline.red(), kGrey.red());
}

// Records every paint of the window and its controls while it is installed.
class PaintRecorder final : public QObject {
public:
    struct Paint {
        QObject* receiver;
        QRect area;
        bool wholeThumb;  // a slider's paint that covered its thumb where it was then
    };
    explicit PaintRecorder(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (event->type() == QEvent::Paint && widget &&
            (widget == &m_window || widget->parentWidget() == &m_window)) {
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            auto* slider = dynamic_cast<CCustomDrawSliderCtrl*>(widget);
            paints.push_back({receiver, area, slider && area.contains(slider->ThumbRect())});
        }
        return false;
    }
    int ThumbPaintsOf(QObject* slider) const {
        return static_cast<int>(std::count_if(paints.begin(), paints.end(), [&](const Paint& p) {
            return p.receiver == slider && p.wholeThumb;
        }));
    }
    std::vector<Paint> paints;

private:
    QWidget& m_window;
};

TEST(MainWindow, ViewSwitchPaintsTheWholeWindowOnceWithTheNewSkin) {
    WindowWorld world;
    world.SaveSettings(Settings());
    world.board.PlugBoard();
    CVelmor8Dlg& window = world.Open();
    // A place where only the panels' background shows: the title band of "Mode Control 2",
    // right of its title, in the normal skin; the face of the automute panel in the other.
    const QPoint background(640, 231);

    struct View {
        int skin;
        bool automute;
        const char* caption;
    };
    for (const View& view :
         {View{kAutomuteSkin, true, "Done..."}, View{kNormalSkin, false, "Change..."}}) {
        SCOPED_TRACE(view.skin);
        PaintRecorder recorder(window);
        Click(world, IDC_AUTOMUTE_CHANGE);
        ASSERT_FALSE(recorder.paints.empty());
        EXPECT_EQ(recorder.paints.front().receiver, &window);
        EXPECT_EQ(recorder.paints.front().area, window.rect());

        EXPECT_EQ(window.SkinId(), view.skin);
        EXPECT_EQ(world.Control<QAbstractButton>(IDC_AUTOMUTE_CHANGE).text(), view.caption);
        for (int id :
             {IDC_TIME_SLIDER, IDC_THRESHOLD_SLIDER, IDC_TIME_CAPTION, IDC_THRESHOLD_CAPTION})
            EXPECT_EQ(world.Control<QWidget>(id).isVisible(), view.automute) << id;
        for (int id : kStatusLineIds)
            EXPECT_EQ(world.Control<QWidget>(id).isVisible(), !view.automute) << id;
        for (int id : {IDC_MODE1_CHANGE, IDC_MODE2_CHANGE, IDC_MODE3_CHANGE})
            EXPECT_EQ(world.Control<QWidget>(id).isVisible(), !view.automute) << id;

        const QImage skin = LoadPicture(view.skin).toImage();
        const QImage other = LoadPicture(view.automute ? kNormalSkin : kAutomuteSkin).toImage();
        ASSERT_NE(skin.pixelColor(background), other.pixelColor(background));
        // Stretched smoothly at a scale factor, so neighbouring rows of the gradient blend in.
        const QColor shown = WindowWorld::PixelAt(world.Grab(), background);
        const QColor expected = skin.pixelColor(background);
        EXPECT_NEAR(shown.red(), expected.red(), 6);
        EXPECT_NEAR(shown.green(), expected.green(), 6);
        EXPECT_NEAR(shown.blue(), expected.blue(), 6);
    }
}

TEST(MainWindow, AdvancedControlsShowAndTheButtonsBelowThemCloseTheGap) {
    WindowWorld world;
    world.board.PlugBoard();
    CVelmor8Dlg& window = world.Open();
    const std::array advanced{IDC_DSD_DEFAULTS,
                              IDC_QUANTIZER_SETTINGS,
                              IDC_DIRECT_ACCESS_CAPTION,
                              IDC_READ,
                              IDC_WRITE,
                              IDC_ADDRESS_CAPTION,
                              IDC_ADDRESS,
                              IDC_DATA_CAPTION,
                              IDC_DATA};
    // The template's rows of "Quantizer Settings", "Channel Remapping" and
    // "Bandwidth/Rolloff" are y = 78, 99 and 120 pixels, at x = 388.
    struct Layout {
        bool shown;
        QPoint remapping;
        QPoint bandwidth;
    };
    EXPECT_EQ(world.Control<QLineEdit>(IDC_ADDRESS).text(), "0");
    EXPECT_EQ(world.Control<QLineEdit>(IDC_DATA).text(), "0");
    for (const Layout& layout :
         {Layout{false, {388, 88}, {388, 109}}, Layout{true, {388, 99}, {388, 120}},
          Layout{false, {388, 88}, {388, 109}}}) {
        SCOPED_TRACE(layout.shown);
        for (int id : advanced)
            EXPECT_EQ(world.Control<QWidget>(id).isVisible(), layout.shown) << id;
        EXPECT_EQ(world.Control<QWidget>(IDC_CHANNEL_REMAPPING).pos(), layout.remapping);
        EXPECT_EQ(world.Control<QWidget>(IDC_BANDWIDTH_ROLLOFF).pos(), layout.bandwidth);
        EXPECT_EQ(world.Control<QWidget>(IDC_QUANTIZER_SETTINGS).pos(), QPoint(388, 78));
        // The About box's double-click on its logo posts this.
        QCoreApplication::postEvent(&window, new QEvent(WM_APP_TOGGLE_ADVANCED));
        WindowWorld::DeliverPostedEvents();
    }
}

TEST(MainWindow, LockTrimsAnimationPaintsEveryFrameOfBothSliders) {
    WindowWorld world;
    world.SaveSettings(Settings({10, 40, 0, 0, 0, 0, 0, 0}));
    world.board.PlugBoard();
    CVelmor8Dlg& window = world.Open();
    auto& first = world.Control<CCustomDrawSliderCtrl>(kVolumeSliderIds[0]);
    auto& second = world.Control<CCustomDrawSliderCtrl>(kVolumeSliderIds[1]);

    PaintRecorder recorder(window);
    Click(world, kLockTrimsIds[0]);
    // Each frame shows at once: the thumbs are painted where the frame puts them.
    EXPECT_GE(recorder.ThumbPaintsOf(&first), 30);
    EXPECT_GE(recorder.ThumbPaintsOf(&second), 30);
    EXPECT_EQ(first.value(), 25);
    EXPECT_EQ(second.value(), 25);
}

// Relative luminance, 0 to 1, as contrast ratios are computed.
double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// A toggle as drawn, as luminances: its face beside the caption, the inner rows along its
// top and bottom edges, and the darkest pixel of its caption.
struct ToggleLook {
    explicit ToggleLook(QAbstractButton& button) {
        const QImage image = button.grab().toImage();
        const int w = button.width();
        const int h = button.height();
        const auto at = [&](int x, int y) {
            return Luminance(WindowWorld::PixelAt(image, {x, y}));
        };
        const auto meanOfRow = [&](int y) {
            double sum = 0;
            for (int x = 3; x < w - 3; ++x)
                sum += at(x, y);
            return sum / (w - 6);
        };
        face = at(3, h / 2);
        top = meanOfRow(1);
        bottom = meanOfRow(h - 2);
        for (int y = 3; y < h - 3; ++y) {
            for (int x = w / 4; x < 3 * w / 4; ++x)
                darkestText = std::min(darkestText, at(x, y));
        }
    }
    double face = 0;
    double top = 0;
    double bottom = 0;
    double darkestText = 1;
};

// "Stays down while checked": a checked toggle is drawn pushed in, a clearly darker face
// shaded along its top, with its caption as readable as on a raised one.
TEST(MainWindow, CheckedTogglesAreDrawnSunkenAndReadableInBothSkins) {
    WindowWorld world;
    world.SaveSettings(Settings());
    world.board.PlugBoard();
    world.Open();
    world.Control<QWidget>(IDC_CLOSE).setFocus();
    for (const bool automute : {false, true}) {
        if (automute)
            Click(world, IDC_AUTOMUTE_CHANGE);
        for (int id : std::initializer_list<int>{IDC_MUTE_DACS, IDC_LOCK_ALL_TRIMS,
                                                 kLockTrimsIds[0], kPolarityBoxIds[0]}) {
            if (automute && id != IDC_MUTE_DACS && id != IDC_LOCK_ALL_TRIMS)
                continue;
            SCOPED_TRACE(::testing::PrintToString(std::pair{id, automute}));
            auto& toggle = world.Control<QAbstractButton>(id);
            toggle.setEnabled(true);
            toggle.setChecked(false);
            const ToggleLook up(toggle);
            toggle.setChecked(true);
            const ToggleLook down(toggle);
            toggle.setChecked(false);

            EXPECT_LT(down.face, up.face * 0.75);
            // Pushed in: shade along the top; a raised button is lit from above.
            EXPECT_LT(down.top, down.bottom * 0.8);
            EXPECT_GE(up.top, up.bottom);
            // The caption keeps a contrast of at least 4.5 to 1 against the face.
            EXPECT_GE((down.face + 0.05) / (down.darkestText + 0.05), 4.5);
            EXPECT_GE((up.face + 0.05) / (up.darkestText + 0.05), 4.5);
        }
    }
}

TEST(MainWindow, PageKeysMoveASliderByAFifthOfItsRange) {
    WindowWorld world;
    world.SaveSettings(Settings());
    world.board.PlugBoard();
    CVelmor8Dlg& window = world.Open();
    Click(world, IDC_AUTOMUTE_CHANGE);  // shows the automute sliders
    struct Case {
        int id;
        int minimum;
        int page;
    };
    for (const Case& c : {Case{kVolumeSliderIds[0], 0, 51}, Case{IDC_TIME_SLIDER, 0, 51},
                          Case{IDC_THRESHOLD_SLIDER, 1, 50}}) {
        SCOPED_TRACE(c.id);
        auto& slider = world.Control<CCustomDrawSliderCtrl>(c.id);
        slider.setValue(c.minimum);
        slider.setFocus();
        // Down the slider, towards more attenuation or a longer time, and back.
        QTest::keyClick(&slider, Qt::Key_PageDown);
        EXPECT_EQ(slider.value(), c.minimum + c.page);
        QTest::keyClick(&slider, Qt::Key_PageDown);
        EXPECT_EQ(slider.value(), c.minimum + 2 * c.page);
        QTest::keyClick(&slider, Qt::Key_PageUp);
        EXPECT_EQ(slider.value(), c.minimum + c.page);
    }
    // The key reaches the controller like a drag: the trim and its register follow.
    EXPECT_EQ(world.board.state.TrimPosition[0], 51);
    EXPECT_EQ(window.SliderPosition(IDC_TIME_SLIDER), 51);
    EXPECT_EQ(ReadField(world.board.state.RegisterImage, Field::AutomuteTime), 51);
}

TEST(MainWindow, EscapeDoesNothingAndEnterInTheAddressBoxCloses) {
    WindowWorld world;
    persist::ConfigRecord settings = Settings();
    settings.AdvancedMode = true;
    world.SaveSettings(settings);
    world.board.PlugBoard();
    CVelmor8Dlg& window = world.Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::filesystem::remove(world.startDirectory / persist::kConfigFileName);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.Closed());
    EXPECT_TRUE(window.isVisible());

    auto& address = world.Control<QLineEdit>(IDC_ADDRESS);
    address.setFocus();
    QTest::keyClick(&address, Qt::Key_Return);
    EXPECT_TRUE(window.Closed());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(std::filesystem::exists(world.startDirectory / persist::kConfigFileName));
}

TEST(MainWindow, DeviceChangesConnectAndDisconnectTheBoard) {
    WindowWorld world;
    world.Open();
    QLabel& status = world.Control<QLabel>(IDC_STATUS_LINE);
    ASSERT_EQ(status.text(), "USB Device Not Found");

    // The bus reports from the thread that plugs; the window handles it on its own.
    world.board.PlugBoard({.dac = sim::DacKind::VmdB});
    WindowWorld::DeliverPostedEvents();
    EXPECT_EQ(status.text(), "USB Connection Established, DAC VMD-B");
    EXPECT_TRUE(world.Control<QWidget>(IDC_STREAM_TONE).isEnabled());

    world.board.bus.Unplug(world.board.ids.back());
    WindowWorld::DeliverPostedEvents();
    EXPECT_EQ(status.text(), "USB Device Not Found");
    EXPECT_FALSE(world.Control<QWidget>(IDC_STREAM_TONE).isEnabled());
}

TEST(MainWindow, DetectTimerProbesUntilTheChipAnswers) {
    WindowWorld world;
    world.board.PlugBoard({.answerFromProbe = 5});
    CVelmor8Dlg& window = world.Open();
    QLabel& status = world.Control<QLabel>(IDC_STATUS_LINE);
    ASSERT_TRUE(window.DetectTimer().isActive());

    // Start-up made the first probe; ticks make the second to the fifth.
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(status.text(), "USB Connection Established, DAC detecting");
        EXPECT_FALSE(world.Control<QWidget>(IDC_STREAM_AUDIO).isEnabled());
        QTimerEvent tickEvent(window.DetectTimer().timerId());
        QCoreApplication::sendEvent(&window, &tickEvent);
    }
    EXPECT_EQ(status.text(), "USB Connection Established, DAC VMD-A");
    EXPECT_TRUE(world.Control<QWidget>(IDC_STREAM_AUDIO).isEnabled());
    EXPECT_FALSE(window.DetectTimer().isActive());
}

// A board that enumerates but answers no transfer: the start costs one give-up (which the
// emulated bus does not spend), the connection line says the board does not answer, no probe
// timer runs, and "Close" sends nothing before the window closes with the settings saved.
TEST(MainWindow, ABoardThatNeverAnswersIsShownSoAndTheWindowClosesAtOnce) {
    WindowWorld world;
    world.board.PlugBoard();
    for (const std::uint8_t endpoint : {sim::kCommandEndpoint, sim::kReplyEndpoint})
        ASSERT_TRUE(world.board.bus.FreezeEndpoint(world.board.ids.back(), endpoint));
    CVelmor8Dlg& window = world.Open();
    EXPECT_EQ(world.Control<QLabel>(IDC_STATUS_LINE).text(), "USB Device Not Answering");
    EXPECT_FALSE(window.DetectTimer().isActive());
    for (int id : kBoardControls)
        EXPECT_FALSE(world.Control<QWidget>(id).isEnabled()) << id;
    EXPECT_EQ(world.board.bus.FrozenWaits(world.board.ids.back()).size(), 1u);

    const std::size_t transfers = world.board.bus.Trace().Entries().size();
    Click(world, IDC_CLOSE);
    EXPECT_TRUE(window.Closed());
    EXPECT_EQ(world.board.bus.Trace().Entries().size(), transfers);
    EXPECT_EQ(world.board.bus.FrozenWaits(world.board.ids.back()).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(world.startDirectory / persist::kConfigFileName));
}

TEST(MainWindow, WindowMessagesForOldFirmwareAndTheRegisterList) {
    WindowWorld world;
    world.board.PlugBoard({.firmware = sim::Firmware::Old});
    CVelmor8Dlg& window = world.Open();
    EXPECT_EQ(world.Control<QLabel>(IDC_STATUS_LINE).text(), "USB Device Not Found");
    WindowWorld::DeliverPostedEvents();
    ASSERT_EQ(world.board.messages.Texts().size(), 1u);
    EXPECT_NE(world.board.messages.Texts()[0].find("old firmware"), std::string::npos);

    world.board.PlugBoard();
    WindowWorld::DeliverPostedEvents();
    Click(world, IDC_LIST_REGISTERS);
    EXPECT_TRUE(window.Controller().RegisterListOpen());
    QEvent closed(WM_APP_REGLIST_CLOSED);
    QCoreApplication::sendEvent(&window, &closed);
    EXPECT_FALSE(window.Controller().RegisterListOpen());
}

TEST(MainWindow, TheIconIsPaintedAtEverySizeADesktopAsksFor) {
    WindowWorld world;
    const QIcon icon = world.Open().windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        // Painted at that size: a rounded face, opaque at its heart, clear in its corners.
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

}  // namespace
}  // namespace velmor8::ui
