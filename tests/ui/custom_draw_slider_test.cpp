#include "ui/custom_draw_slider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <set>

#include "tests/ui/contrast.h"
#include "tests/ui/window_world.h"

namespace velmor8::ui {
namespace {

using testing::WindowWorld;

QRgb Rgb(const QColor& colour) {
    return colour.rgb();
}

// A slider on its own, sized like the main window's, beside a button that holds the focus.
struct LoneSlider {
    LoneSlider() {
        other.setGeometry(32, 0, 28, 20);
        slider.setGeometry(0, 0, 28, 154);
        slider.setRange(0, 256);
        slider.SetColor(core::VolumeColour(100));
        slider.m_nPos = 100;
        slider.SetPosition(100);
        window.resize(60, 180);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        other.setFocus();
    }

    // The colours inside the thumb, one pixel in from its outline.
    std::set<QRgb> ThumbColours() {
        const QImage image = slider.grab().toImage();
        const QRect inner = slider.ThumbRect().adjusted(3, 3, -3, -3);
        std::set<QRgb> colours;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x)
                colours.insert(Rgb(WindowWorld::PixelAt(image, {x, y})));
        }
        return colours;
    }

    QWidget window;
    CVolumeSliderCtrl slider{&window};
    QPushButton other{&window};
};

TEST(CustomDrawSlider, LightAndOutlineColoursAreRelativeLightnessChanges) {
    struct Case {
        core::Colour base;
        QColor light;
        QColor outline;
    };
    // Pure hues sit at half lightness: +50 % takes them to three quarters, -33.3 % to a third.
    const Case cases[] = {
        {{0, 255, 0}, QColor(128, 255, 128), QColor(0, 170, 0)},
        {{255, 0, 0}, QColor(255, 128, 128), QColor(170, 0, 0)},
        {{160, 160, 160}, QColor(240, 240, 240), QColor(107, 107, 107)},
    };
    LoneSlider lone;
    for (const Case& c : cases) {
        lone.slider.SetColor(c.base);
        SCOPED_TRACE(lone.slider.BaseColour().name().toStdString());
        for (auto [actual, expected] : {std::pair{lone.slider.LightColour(), c.light},
                                        std::pair{lone.slider.OutlineColour(), c.outline}}) {
            EXPECT_NEAR(actual.red(), expected.red(), 1);
            EXPECT_NEAR(actual.green(), expected.green(), 1);
            EXPECT_NEAR(actual.blue(), expected.blue(), 1);
        }
    }
}

TEST(CustomDrawSlider, AnIdleThumbIsFlatAndAnActiveOneIsDithered) {
    LoneSlider lone;
    CVolumeSliderCtrl& slider = lone.slider;
    const std::set<QRgb> flat{Rgb(slider.BaseColour())};
    const std::set<QRgb> dithered{Rgb(slider.BaseColour()), Rgb(slider.LightColour())};
    EXPECT_EQ(lone.ThumbColours(), flat);

    slider.setSliderDown(true);  // pressed
    EXPECT_EQ(lone.ThumbColours(), dithered);
    slider.setSliderDown(false);
    EXPECT_EQ(lone.ThumbColours(), flat);

    // Under the mouse (hot).
    const QPointF over = slider.ThumbRect().center();
    QMouseEvent move(QEvent::MouseMove, over, slider.mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    EXPECT_EQ(lone.ThumbColours(), dithered);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&slider, &leave);
    EXPECT_EQ(lone.ThumbColours(), flat);

    // Holding the keyboard focus.
    lone.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lone.window));
    slider.setFocus();
    ASSERT_TRUE(slider.hasFocus());
    EXPECT_EQ(lone.ThumbColours(), dithered);
}

// The thumb's own dither of base and light colour barely shows on a red or a grey thumb: the
// focus rings the thumb, and one of the two rings stands out, at 3:1 at least, on every
// colour a thumb takes and on the window behind it.
TEST(CustomDrawSlider, AFocusedThumbIsRingedVisiblyOnEveryColour) {
    LoneSlider lone;
    CVolumeSliderCtrl& slider = lone.slider;
    lone.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lone.window));
    const QColor behind = WindowWorld::PixelAt(slider.grab().toImage(), {0, 0});
    const core::Colour colours[] = {core::VolumeColour(0),     core::VolumeColour(128),
                                    core::VolumeColour(256),   core::AutomuteColour(0),
                                    core::AutomuteColour(255), core::kDisabledGrey};
    for (const core::Colour colour : colours) {
        slider.SetColor(colour);
        SCOPED_TRACE(slider.BaseColour().name().toStdString());
        const QRect thumb = slider.ThumbRect();
        // Left of the thumb, level with its middle: the rings, then the thumb's outline.
        const auto ring = [&](int step) {
            return WindowWorld::PixelAt(slider.grab().toImage(),
                                        {thumb.left() - step, thumb.center().y()});
        };
        lone.other.setFocus();
        EXPECT_EQ(ring(1), behind);
        EXPECT_EQ(ring(2), behind);
        slider.setFocus();
        ASSERT_TRUE(slider.hasFocus());
        const QColor inner = ring(1);
        const QColor outer = ring(2);
        EXPECT_GE(std::max(testing::ContrastRatio(inner, slider.BaseColour()),
                           testing::ContrastRatio(outer, slider.BaseColour())),
                  3.0);
        EXPECT_GE(testing::ContrastRatio(outer, behind), 3.0);
    }
}

TEST(CustomDrawSlider, FramesItsChannelInsideTheTrackbarChannel) {
    LoneSlider lone;
    CVolumeSliderCtrl& slider = lone.slider;
    slider.m_nPos = 256;
    slider.SetPosition(256);  // the thumb at the bottom, clear of the channel's top
    const QImage image = slider.grab().toImage();
    const QRect frame = slider.ChannelRect().adjusted(1, 1, -1, -1);
    const QPoint middle(frame.left(), frame.top() + frame.height() / 3);
    EXPECT_EQ(WindowWorld::PixelAt(image, frame.topLeft()), QColor(80, 255, 80));
    EXPECT_EQ(WindowWorld::PixelAt(image, middle), QColor(80, 255, 80));
    EXPECT_EQ(WindowWorld::PixelAt(image, {frame.right(), middle.y()}), QColor(255, 150, 150));
}

TEST(CustomDrawSlider, EnablingAgainRestoresTheColourAndPositionOfTheLastSetPosition) {
    LoneSlider lone;
    CVolumeSliderCtrl& slider = lone.slider;
    slider.EnableSlider(false);
    EXPECT_FALSE(slider.isEnabled());
    EXPECT_EQ(slider.BaseColour(), QColor(160, 160, 160));

    slider.m_nPos = 200;
    slider.EnableSlider(true);
    EXPECT_TRUE(slider.isEnabled());
    EXPECT_EQ(slider.value(), 200);
    EXPECT_EQ(slider.BaseColour(), QColor(200, 56, 0));
}

}  // namespace
}  // namespace velmor8::ui
