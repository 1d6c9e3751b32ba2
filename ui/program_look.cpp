#include "ui/program_look.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "core/slider_colours.h"
#include "ui/dialog_font.h"

namespace velmor8::ui {
namespace {

// Room a slider leaves at both ends of its travel, as a trackbar does, so that its thumb
// never touches the controls above and below it.
constexpr int kSliderEndMargin = 5;

// How much darker than the face a pushed button's face, its shadows and its outline are, in
// percent as QColor::darker takes them.
constexpr int kPushedFace = 125;
constexpr int kPushedShadow = 175;
constexpr int kPushedHalfShadow = 145;
constexpr int kPushedOutline = 190;

// A button held down, or a toggle that stays down while checked: a darker face in a dark
// outline, shaded along its top and left inner edges as if pressed into the panel. It reads
// as down at a glance, not only as a shade darker.
void DrawPushedButton(const QStyleOption& option, QPainter& painter) {
    const QColor face = option.palette.color(QPalette::Button);
    const QRect r = option.rect;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(r.adjusted(1, 1, -1, -1), face.darker(kPushedFace));
    const QColor shadow = face.darker(kPushedShadow);
    const QColor halfShadow = face.darker(kPushedHalfShadow);
    painter.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), shadow);
    painter.fillRect(QRect(r.left() + 1, r.top() + 2, r.width() - 2, 1), halfShadow);
    painter.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), shadow);
    painter.fillRect(QRect(r.left() + 2, r.top() + 2, 1, r.height() - 3), halfShadow);
    const bool keyboardFocus = (option.state & QStyle::State_HasFocus) &&
                               (option.state & QStyle::State_KeyboardFocusChange);
    const QColor outline =
        keyboardFocus ? option.palette.color(QPalette::Highlight) : face.darker(kPushedOutline);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // The corners stay open, as the rounded outline of a raised button has them.
    painter.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    painter.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    painter.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    painter.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
    painter.restore();
}

// Slider thumbs as a trackbar has them: wider than the channel, and low, so that the
// position reads precisely; the style draws everything else.
class ProgramStyle final : public QProxyStyle {
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Every slider geometry (thumb, groove, hit test, the mouse's mapping to values) comes
    // from here, so shrinking the slider's rectangle moves all of it consistently.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_Slider || !slider)
            return QProxyStyle::subControlRect(control, option, part, widget);
        QStyleOptionSlider inset(*slider);
        inset.rect = slider->orientation == Qt::Vertical
                         ? slider->rect.adjusted(0, kSliderEndMargin, 0, -kSliderEndMargin)
                         : slider->rect.adjusted(kSliderEndMargin, 0, -kSliderEndMargin, 0);
        return QProxyStyle::subControlRect(control, &inset, part, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const bool down = option && (option->state & (State_On | State_Sunken));
        if (element == PE_PanelButtonCommand && down && painter) {
            DrawPushedButton(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_SliderLength:
                return 11;
            case PM_SliderThickness:
                return 21;
            // The caption of a button that is down moves with its face.
            case PM_ButtonShiftHorizontal:
            case PM_ButtonShiftVertical:
                return 1;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

}  // namespace

void ApplyProgramLook() {
    QApplication::setStyle(new ProgramStyle);
    QPalette palette = QApplication::style()->standardPalette();
    const QColor face(core::kButtonFace.red, core::kButtonFace.green, core::kButtonFace.blue);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Window, face);
    QApplication::setPalette(palette);
    QApplication::setFont(DialogFont());
}

}  // namespace velmor8::ui
