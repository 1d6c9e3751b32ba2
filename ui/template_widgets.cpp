#include "ui/template_widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "ui/custom_draw_slider.h"

namespace velmor8::ui {
namespace {

// A static text that always shows all of its text: a line a little wider than its
// rectangle (a font with other metrics than the layout was made for) is drawn narrowed to
// fit instead of being cut off.
class StaticText final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const int needed = fontMetrics().horizontalAdvance(text());
        if (needed > width() && needed > 0) {
            painter.scale(static_cast<double>(width()) / needed, 1.0);
            painter.drawText(QRect(0, 0, needed, height()), alignment(), text());
        } else {
            painter.drawText(rect(), alignment(), text());
        }
    }
};

QPushButton* NewButton(QWidget& window, const QString& caption, bool isDefault, bool toggle) {
    auto* button = new QPushButton(caption, &window);
    button->setDefault(isDefault);
    // A toggle is a check box to the keyboard: Enter on it presses the default button.
    button->setAutoDefault(!toggle);
    button->setCheckable(toggle);
    return button;
}

QWidget* NewControl(QWidget& window, const ControlTemplate& control) {
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
        case ControlKind::DefaultPushButton:
            return NewButton(window, caption, true, false);
        case ControlKind::PushButton:
            return NewButton(window, caption, false, false);
        case ControlKind::Toggle:
            return NewButton(window, caption, false, true);
        case ControlKind::StaticText: {
            auto* label = new StaticText(caption, &window);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::EditBox:
            return new QLineEdit(caption, &window);
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(caption, &window);
            group->hide();
            return group;
        }
        case ControlKind::VolumeSlider:
            return new CVolumeSliderCtrl(&window);
        case ControlKind::MuteSlider:
            return new CMuteSliderCtrl(&window);
    }
    return nullptr;
}

}  // namespace

std::map<int, QWidget*> BuildControls(QWidget& window, const WindowTemplate& windowTemplate) {
    std::map<int, QWidget*> controls;
    for (const ControlTemplate& control : windowTemplate.controls) {
        QWidget* widget = NewControl(window, control);
        widget->setProperty(kControlIdProperty, control.id);
        const PixelRect r = ToPixels(control.rect);
        widget->setGeometry(r.x, r.y, r.width, r.height);
        if (!control.tabStop)
            widget->setFocusPolicy(Qt::ClickFocus);
        if (control.id != kNoControlId)
            controls.emplace(control.id, widget);
    }
    return controls;
}

}  // namespace velmor8::ui
