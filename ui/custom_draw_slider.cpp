#include "ui/custom_draw_slider.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <algorithm>

namespace velmor8::ui {
namespace {

constexpr int kChannelWidth = 4;
constexpr int kPagesPerRange = 5;
const QColor kChannelLightEdge{80, 255, 80};   // top and left
const QColor kChannelDarkEdge{255, 150, 150};  // bottom and right
const QColor kFocusInnerRing{255, 255, 255};
const QColor kFocusOuterRing{0, 0, 0};

QColor ToQColor(core::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// An 8 x 8 one-pixel checkerboard: rows alternate 0x55 and 0xAA, the set bits in the base
// colour and the clear ones in the light colour.
QImage Checkerboard(const QColor& base, const QColor& light) {
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        const unsigned row = y % 2 == 0 ? 0x55u : 0xAAu;
        for (int x = 0; x < 8; ++x) {
            const bool set = (row >> (7 - x)) & 1u;
            pattern.setPixelColor(x, y, set ? base : light);
        }
    }
    return pattern;
}

// The rectangle's three-dimensional edge: one pixel, top and left in one colour, bottom and
// right in the other.
void DrawEdge(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

}  // namespace

QColor ColorAdjustLuma(const QColor& colour, int thousandths) {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    colour.getHslF(&hue, &saturation, &lightness);
    lightness =
        std::clamp(lightness * (1.0f + static_cast<float>(thousandths) / 1000.0f), 0.0f, 1.0f);
    return QColor::fromHslF(hue, saturation, lightness).toRgb();
}

CCustomDrawSliderCtrl::CCustomDrawSliderCtrl(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    // 0 at the top, and the arrow keys move the thumb the way they point.
    setInvertedAppearance(true);
    setInvertedControls(true);
    setMouseTracking(true);
    SetColor({0, 255, 0});
}

void CCustomDrawSliderCtrl::SetColor(core::Colour colour) {
    m_crBase = ToQColor(colour);
    m_crOutline = ColorAdjustLuma(m_crBase, kDarkenOutline);
    m_crLight = ColorAdjustLuma(m_crBase, kLightenThumb);
    m_brushSolid = QBrush(m_crBase);
    m_brushPattern = QBrush(Checkerboard(m_crBase, m_crLight));
}

void CCustomDrawSliderCtrl::EnableSlider(bool enable) {
    if (enable) {
        SetColor(core::VolumeColour(m_nPos));
        SetPosition(m_nPos);
        setEnabled(true);
    } else {
        SetColor(core::kDisabledGrey);
        setEnabled(false);
    }
}

void CCustomDrawSliderCtrl::SetPosition(int position) {
    {
        const QSignalBlocker quiet(this);
        setValue(position);
    }
    repaint();
}

void CCustomDrawSliderCtrl::sliderChange(SliderChange change) {
    if (change == SliderRangeChange)
        setPageStep(std::max(1, (maximum() - minimum()) / kPagesPerRange));
    QSlider::sliderChange(change);
}

QRect CCustomDrawSliderCtrl::ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// A narrow slot down the middle, from the thumb's centre at one end of its travel to its
// centre at the other.
QRect CCustomDrawSliderCtrl::ChannelRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int halfThumb = ThumbRect().height() / 2;
    return QRect(groove.center().x() - kChannelWidth / 2 + 1, groove.top() + halfThumb - 2,
                 kChannelWidth, groove.height() - 2 * halfThumb + 4);
}

bool CCustomDrawSliderCtrl::ThumbActive() const {
    return isSliderDown() || m_hot || hasFocus();
}

void CCustomDrawSliderCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect channel = ChannelRect();
    DrawChannel(painter, channel);
    DrawChannelFrame(painter, channel);
    DrawThumb(painter, ThumbRect());
}

// As a plain trackbar draws its channel: a sunken white slot.
void CCustomDrawSliderCtrl::DrawChannel(QPainter& painter, const QRect& channel) const {
    painter.fillRect(channel, Qt::white);
    DrawEdge(painter, channel, QColor(128, 128, 128), Qt::white);
}

void CCustomDrawSliderCtrl::DrawChannelFrame(QPainter& painter, const QRect& channel) const {
    DrawEdge(painter, channel.adjusted(1, 1, -1, -1), kChannelLightEdge, kChannelDarkEdge);
}

// The thumb's rectangle with each corner cut by two pixels, outlined in the outline colour
// and filled flat, or with the dither of base and light colour while it is active.
void CCustomDrawSliderCtrl::DrawThumb(QPainter& painter, const QRect& thumb) const {
    const int l = thumb.left();
    const int t = thumb.top();
    const int r = thumb.left() + thumb.width();  // right and bottom exclusive
    const int b = thumb.top() + thumb.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(m_crOutline, 1));
    if (ThumbActive()) {
        painter.setBrushOrigin(r % 8, t % 8);
        painter.setBrush(m_brushPattern);
    } else {
        painter.setBrush(m_brushSolid);
    }
    const QPolygon outline{QList<QPoint>{{l + 2, t},
                                         {l, t + 2},
                                         {l, b - 3},
                                         {l + 2, b - 1},
                                         {r - 3, b - 1},
                                         {r - 1, b - 3},
                                         {r - 1, t + 2},
                                         {r - 3, t}}};
    painter.drawPolygon(outline);
    if (hasFocus())
        DrawFocusRing(painter, thumb);
    painter.restore();
}

// Two rings just outside the thumb, white inside black: one of the two stands out on every
// thumb colour and on every skin, where the thumb's own dither is lost on a red or a grey
// thumb.
void CCustomDrawSliderCtrl::DrawFocusRing(QPainter& painter, const QRect& thumb) const {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kFocusInnerRing, 1));
    painter.drawRect(thumb.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(kFocusOuterRing, 1));
    painter.drawRect(thumb.adjusted(-2, -2, 1, 1));
}

void CCustomDrawSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    const bool hot = ThumbRect().contains(event->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
    QSlider::mouseMoveEvent(event);
}

void CCustomDrawSliderCtrl::leaveEvent(QEvent* event) {
    if (m_hot) {
        m_hot = false;
        update();
    }
    QSlider::leaveEvent(event);
}

}  // namespace velmor8::ui
