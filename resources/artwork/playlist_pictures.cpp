// The playlist's seven picture buttons, and the lit images of Play and Pause.
#include <QPainterPath>

#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"
#include "ui/dialog_layouts.h"

namespace velmor8::artwork {
namespace {

// The tip lies at left + width, so a negative width makes the triangle point left.
QPainterPath Triangle(double left, double top, double width, double height) {
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(left + width, top + height / 2);
    path.lineTo(left, top + height);
    path.closeSubpath();
    return path;
}

// Builds the symbol from fractions of the box, so it scales with the button, and returns it as one
// path to be filled in a single colour.
QPainterPath Glyph(ui::PlaylistButton button, const QRectF& box) {
    QPainterPath path;
    const double h = box.height();
    const double w = box.width();
    const double x = box.left();
    const double y = box.top();
    switch (button) {
        case ui::PlaylistButton::Add:
            path.addRect(x + w * 0.42, y, w * 0.16, h);
            path.addRect(x, y + h * 0.42, w, h * 0.16);
            break;
        case ui::PlaylistButton::Remove:
            path.addRect(x, y + h * 0.42, w, h * 0.16);
            break;
        case ui::PlaylistButton::Previous:
            path.addRect(x, y, w * 0.14, h);
            // With x = 0 and w = 10 the bar covers 0 to 1.4, this triangle has its base at 5.7 and
            // its tip at 1.4, and the next runs from 10 to 5.7, so the parts touch without
            // overlapping. Next mirrors this.
            path.addPath(Triangle(x + w * 0.57, y, -w * 0.43, h));
            path.addPath(Triangle(x + w, y, -w * 0.43, h));
            break;
        case ui::PlaylistButton::Play:
            path.addPath(Triangle(x + w * 0.15, y, w * 0.75, h));
            break;
        case ui::PlaylistButton::Pause:
            path.addRect(x + w * 0.12, y, w * 0.28, h);
            path.addRect(x + w * 0.6, y, w * 0.28, h);
            break;
        case ui::PlaylistButton::Stop:
            path.addRect(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.84);
            break;
        case ui::PlaylistButton::Next:
            path.addPath(Triangle(x, y, w * 0.43, h));
            path.addPath(Triangle(x + w * 0.43, y, w * 0.43, h));
            path.addRect(x + w * 0.86, y, w * 0.14, h);
            break;
    }
    // The two bars of Add cross in the middle. Under the path's default odd-even rule that doubly
    // covered square would stay empty; winding fill paints it.
    path.setFillRule(Qt::WindingFill);
    return path;
}

QColor LitColour(ui::PlaylistButton button) {
    return button == ui::PlaylistButton::Pause ? QColor(255, 190, 60) : kAccentGreen;
}

}  // namespace

// The index is not checked and must lie within kPlaylistButtons; that entry decides both the size
// and the symbol.
QImage PlaylistButtonPicture(int index, bool lit) {
    const ui::PlaylistButtonPlace& place = ui::kPlaylistButtons[static_cast<std::size_t>(index)];
    // Both edges belong to the button, hence the + 1: left 10 and right 39 make 30 pixels.
    QImage image = NewPicture(place.right - place.left + 1,
                              ui::kPlaylistButtonBottom - ui::kPlaylistButtonTop + 1);
    QPainter painter(&image);
    painter.setRenderHints(SmoothHints());
    QLinearGradient face(0, 0, 0, image.height());
    face.setColorAt(0, QColor(96, 110, 138));
    face.setColorAt(1, QColor(44, 54, 76));
    painter.fillRect(image.rect(), face);
    painter.setPen(QColor(20, 26, 40));
    // No brush has been set yet, so this draws only the border and leaves the gradient visible.
    painter.drawRect(QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    // The symbol gets a centred square half as long as the shorter side: a 40 by 24 button gives a
    // side of 12, placed at (14, 6).
    const double side = std::min(image.width(), image.height()) * 0.5;
    const QRectF box((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? LitColour(place.button) : QColor(226, 232, 242));
    painter.drawPath(Glyph(place.button, box));
    return image;
}

}  // namespace velmor8::artwork
