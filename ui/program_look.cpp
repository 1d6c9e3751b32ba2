#include "ui/program_look.h"

#include <QApplication>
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

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_SliderLength:
                return 11;
            case PM_SliderThickness:
                return 21;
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
