/*
 * Supplies the drawing steps from which the pictures are composed. A picture starts as an image
 * from NewPicture; a QPainter on it then lays backdrop, panels, recesses and text over each other
 * in the order of the calls. The panel, recess and text functions save the painter's state and
 * restore it, so the caller's pen, brush and font survive them. For the same reason the smoothing
 * they switch on ends with them, and a caller that wants it for its own shapes sets SmoothHints
 * itself.
 */
#include "resources/artwork/painting.h"

#include <QLinearGradient>
#include <QPainterPath>

#include "ui/dialog_font.h"

namespace velmor8::artwork {

QImage NewPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is drawn on
    // part of it.
    image.fill(kButtonFace);
    return image;
}

QPainter::RenderHints SmoothHints() {
    return QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;
}

QFont TextFont(int pixelSize, bool bold) {
    QFont font = ui::DialogFont();
    // A size in pixels, unlike one in points, does not depend on the resolution that the platform
    // reports, so text keeps its fit in the fixed layouts.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void FillBackdrop(QPainter& painter, const QRect& area) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, kBackdropTop);
    gradient.setColorAt(1, kBackdropBottom);
    painter.fillRect(area, gradient);
    // Faint horizontal grain, so the large dark areas do not look flat.
    painter.save();
    painter.setPen(QColor(255, 255, 255, 10));
    // QRect's bottom is its last row, hence <=: an area of height 10 from row 0 gets lines at 0,
    // 3, 6 and 9.
    for (int y = area.top(); y <= area.bottom(); y += 3)
        painter.drawLine(area.left(), y, area.right(), y);
    painter.restore();
}

void DrawPanel(QPainter& painter, const QRect& area, const QString& title) {
    painter.save();
    painter.setRenderHints(SmoothHints());
    // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing does not
    // smear it over two rows. For a width of 20 the body runs from 0.5 to 19.5 and its stroke
    // covers 0 to 20.
    const QRectF body = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    // Drawn before the face, which hides all but the right and lower edge of it. This shadow
    // reaches about one pixel beyond area.
    painter.drawRoundedRect(body.translated(1.5, 1.5), 3, 3);

    QLinearGradient face(body.topLeft(), body.bottomLeft());
    face.setColorAt(0, kButtonFace.lighter(104));
    face.setColorAt(1, kButtonFace.darker(103));
    painter.setBrush(face);
    painter.setPen(QPen(kPanelBorder, 1));
    painter.drawRoundedRect(body, 3, 3);

    if (!title.isEmpty()) {
        QPainterPath outline;
        outline.addRoundedRect(body, 3, 3);
        const QRectF band(body.left(), body.top(), body.width(), kTitleBandHeight);
        QLinearGradient bandFill(band.topLeft(), band.bottomLeft());
        bandFill.setColorAt(0, kTitleBandTop);
        bandFill.setColorAt(1, kTitleBandBottom);
        // The band is a plain rectangle; clipping it to the panel's outline gives it the rounded
        // upper corners.
        painter.setClipPath(outline);
        painter.fillRect(band, bandFill);
        painter.setClipping(false);
        painter.setFont(TextFont(11, true));
        painter.setPen(Qt::white);
        painter.drawText(band.adjusted(5, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    painter.restore();
}

void DrawRecess(QPainter& painter, const QRect& area) {
    painter.save();
    painter.setRenderHints(SmoothHints());
    const QRectF r = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(172, 166, 146), 1));
    painter.setBrush(kButtonFace.darker(106));
    painter.drawRoundedRect(r, 3, 3);
    painter.restore();
}

void DrawCentredText(QPainter& painter, const QRect& area, const QString& text, const QFont& font,
                     const QColor& colour) {
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace velmor8::artwork
