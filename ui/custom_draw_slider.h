// The program's sliders draw their own thumbs, in a colour that follows the value they stand
// for, and frame their channel in the program's colours; the style's own thumb is never
// drawn. A slider with the keyboard focus rings its thumb. The owner colours a slider (SetColor),
// records the position in m_nPos and moves the thumb (SetPosition), in that order, every time it
// moves it.
#pragma once

#include <QBrush>
#include <QColor>
#include <QSlider>

#include "core/slider_colours.h"

namespace velmor8::ui {

// A relative change of lightness in hue-lightness-saturation space, in thousandths: +500
// makes a colour 50 % lighter, -333 a third darker. Hue and saturation stay.
QColor ColorAdjustLuma(const QColor& colour, int thousandths);

inline constexpr int kLightenThumb = 500;
inline constexpr int kDarkenOutline = -333;

class CCustomDrawSliderCtrl : public QSlider {
public:
    // Vertical, 0 at the top; pure green until the owner says otherwise.
    explicit CCustomDrawSliderCtrl(QWidget* parent = nullptr);

    // New base colour, with its light and outline colours and both brushes. Does not
    // repaint: the owner's next position update does.
    void SetColor(core::Colour colour);
    // Enabling colours the thumb for m_nPos and moves it there; disabling greys it.
    void EnableSlider(bool enable);
    // Moves the thumb without telling anyone and repaints at once, so that every frame of an
    // animation shows.
    void SetPosition(int position);

    // The position the owner last set.
    int m_nPos = 0;

    const QColor& BaseColour() const { return m_crBase; }
    const QColor& OutlineColour() const { return m_crOutline; }
    const QColor& LightColour() const { return m_crLight; }

    // The thumb's rectangle, and the channel's, in the slider's own coordinates.
    QRect ThumbRect() const;
    QRect ChannelRect() const;

protected:
    // A new range brings its page step: Page Up and Page Down move a fifth of the range, as
    // on a trackbar.
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Pressed, under the mouse, or holding the keyboard focus.
    bool ThumbActive() const;
    void DrawChannel(QPainter& painter, const QRect& channel) const;
    void DrawChannelFrame(QPainter& painter, const QRect& channel) const;
    void DrawThumb(QPainter& painter, const QRect& thumb) const;
    void DrawFocusRing(QPainter& painter, const QRect& thumb) const;

    QColor m_crBase;
    QColor m_crOutline;
    QColor m_crLight;
    QBrush m_brushSolid;
    QBrush m_brushPattern;
    bool m_hot = false;
};

// The eight channel sliders.
class CVolumeSliderCtrl final : public CCustomDrawSliderCtrl {
public:
    using CCustomDrawSliderCtrl::CCustomDrawSliderCtrl;
};

// The automute time and threshold sliders.
class CMuteSliderCtrl final : public CCustomDrawSliderCtrl {
public:
    using CCustomDrawSliderCtrl::CCustomDrawSliderCtrl;
};

}  // namespace velmor8::ui
