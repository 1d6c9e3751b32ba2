// The main window's two skins. Every panel with a title is a group box of the window
// template, drawn where the template puts it, so the skins fit the controls by construction.
#include <algorithm>

#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"
#include "ui/main_window_template.h"

namespace velmor8::artwork {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;

QRect PixelsOf(const ui::DialogRect& units) {
    const ui::PixelRect r = ui::ToPixels(units);
    return {r.x, r.y, r.width, r.height};
}

bool Inside(const ui::DialogRect& inner, const ui::DialogRect& outer) {
    const int x = inner.left + inner.width / 2;
    const int y = inner.top + inner.height / 2;
    return x >= outer.left && x < outer.left + outer.width && y >= outer.top &&
           y < outer.top + outer.height;
}

// A group box's panel: its rectangle, reaching one dialog unit beyond any control inside it
// that touches or crosses its left or right edge, so that no text or button sits on the
// panel's border. Above and below, the groups of the template meet, so there it stays.
QRect PanelOf(const ControlTemplate& group) {
    ui::DialogRect r = group.rect;
    int left = r.left;
    int right = r.left + r.width;
    for (const ControlTemplate& control : ui::MainWindowTemplate().controls) {
        if (control.kind == ControlKind::GroupBox || !Inside(control.rect, group.rect))
            continue;
        left = std::min(left, control.rect.left - 1);
        right = std::max(right, control.rect.left + control.rect.width + 1);
    }
    return PixelsOf({left, r.top, right - left, r.height});
}

bool IsModeControlGroup(const ControlTemplate& control) {
    return control.kind == ControlKind::GroupBox &&
           QString::fromUtf8(control.caption).startsWith(QStringLiteral("Mode Control"));
}

// The automute view shows its two sliders where the three mode-control groups are.
QRect ModeControlArea() {
    QRect area;
    for (const ControlTemplate& control : ui::MainWindowTemplate().controls) {
        if (IsModeControlGroup(control))
            area = area.united(PanelOf(control));
    }
    return area;
}

// The panel behind the connection line and the direct register access controls, which
// have no group box of their own: the space left of the "Testing" group, as high as the
// groups beside it.
QRect BoardArea() {
    return PixelsOf(ui::DialogRect{4, 38, 164, 49});
}

void DrawBanner(QPainter& painter) {
    const QRect area = PixelsOf(ui::DialogRect{6, 5, 200, 31});
    painter.save();
    painter.setRenderHints(SmoothHints());
    // Eight little level bars, green to red, as on the sliders.
    for (int k = 0; k < 8; ++k) {
        const int height = 12 + ((k * 5) % 19);
        const QRect bar(area.left() + 4 + k * 6, area.bottom() - 6 - height, 4, height);
        painter.fillRect(bar,
                         QColor::fromRgb(std::min(k * 36, 255), std::min(255 - k * 30, 255), 0));
    }
    painter.setFont(TextFont(28, true));
    painter.setPen(Qt::white);
    const QRect title(area.left() + 56, area.top() - 2, 200, 34);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmor8"));
    painter.setFont(TextFont(11));
    painter.setPen(kPaleText);
    painter.drawText(QRect(area.left() + 58, area.top() + 31, 260, 14),
                     Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Eight-channel DAC evaluation board"));
    painter.restore();
}

QImage MainWindowSkin(bool automuteView) {
    const ui::WindowTemplate& window = ui::MainWindowTemplate();
    const ui::PixelSize size = ui::WindowPixels(window.width, window.height);
    QImage image = NewPicture(size.width, size.height);
    QPainter painter(&image);
    FillBackdrop(painter, image.rect());
    DrawBanner(painter);
    DrawPanel(painter, BoardArea(), QStringLiteral("Board"));

    for (const ControlTemplate& control : window.controls) {
        if (control.kind != ControlKind::GroupBox)
            continue;
        if (automuteView && IsModeControlGroup(control))
            continue;
        DrawPanel(painter, PanelOf(control), QString::fromUtf8(control.caption));
    }
    if (automuteView)
        DrawPanel(painter, ModeControlArea(), QStringLiteral("Time and Threshold"));

    for (const ControlTemplate& control : window.controls) {
        const bool shown = control.kind == ControlKind::VolumeSlider ||
                           (automuteView && control.kind == ControlKind::MuteSlider);
        if (shown)
            DrawRecess(painter, PixelsOf(control.rect));
    }
    return image;
}

}  // namespace

QImage NormalSkin() {
    return MainWindowSkin(false);
}

QImage AutomuteSkin() {
    return MainWindowSkin(true);
}

}  // namespace velmor8::artwork
