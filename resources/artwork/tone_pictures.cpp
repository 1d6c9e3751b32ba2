// The tone generator's eight channel pictures: a speaker cabinet, grey while its channel is
// off, lit with sound waves while it is on.
#include <QPainterPath>

#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"
#include "ui/dialog_layouts.h"

namespace velmor8::artwork {
namespace {

struct SpeakerColours {
    QColor cabinet;
    QColor cone;
    QColor rim;
    QColor label;
};

SpeakerColours ColoursFor(bool on) {
    if (on)
        return {QColor(58, 64, 78), QColor(30, 34, 42), kAccentGreen, Qt::white};
    return {QColor(92, 96, 104), QColor(70, 74, 80), QColor(140, 144, 150), QColor(170, 174, 180)};
}

// Changes the painter's pen and brush without restoring them, so it comes after the cabinet and
// its cones have been drawn.
void DrawSoundWaves(QPainter& painter, const QRectF& cabinet) {
    painter.setPen(QPen(kAccentGreen, 2));
    painter.setBrush(Qt::NoBrush);
    const QPointF centre(cabinet.right(), cabinet.center().y());
    for (int ring = 1; ring <= 2; ++ring) {
        const double radius = 6.0 * ring;
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so this spans -50 to
        // +50 degrees and opens to the right, with radii 6 and 12 about the middle of the
        // cabinet's right edge.
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                        -50 * 16, 100 * 16);
    }
}

}  // namespace

QImage ToneChannelPicture(int index, bool on) {
    const ui::ToneChannelPlace& place = ui::kToneChannelPlaces[static_cast<std::size_t>(index)];
    QImage image = NewPicture(place.area.width(), place.area.height());
    QPainter painter(&image);
    // Painted before smoothing is switched on, so the grain lines stay one pixel sharp.
    FillBackdrop(painter, image.rect());
    painter.setRenderHints(SmoothHints());
    const SpeakerColours colours = ColoursFor(on);

    const double labelHeight = 14;
    const double height = image.height() - labelHeight - 8;
    // Reserving 22 pixels, with the shift of 5 to the left, leaves room for the waves. In a 60 by
    // 80 picture the height is 58 and the width min(40.6, 38) = 38, so the cabinet spans 6 to 44
    // and the outer wave reaches about 57.
    const double width = std::min(height * 0.7, image.width() - 22.0);
    const QRectF cabinet((image.width() - width) / 2 - 5, 4, width, height);
    painter.setPen(QPen(colours.rim, on ? 2 : 1));
    painter.setBrush(colours.cabinet);
    painter.drawRoundedRect(cabinet, 4, 4);

    const double woofer = width * 0.7;
    // Only the brush changes here; the rim pen stays and outlines both cones as well.
    painter.setBrush(colours.cone);
    painter.drawEllipse(
        QRectF(cabinet.center().x() - woofer / 2, cabinet.bottom() - woofer - 5, woofer, woofer));
    const double tweeter = width * 0.3;
    painter.drawEllipse(
        QRectF(cabinet.center().x() - tweeter / 2, cabinet.top() + 5, tweeter, tweeter));
    if (on)
        DrawSoundWaves(painter, cabinet);

    // The label ends 2 pixels above the lower edge. At a height of 80 it covers rows 64 to 77,
    // below the cabinet's end at 62.
    DrawCentredText(painter,
                    QRect(0, image.height() - static_cast<int>(labelHeight) - 2, image.width(),
                          static_cast<int>(labelHeight)),
                    QString::fromLatin1(place.shortName), TextFont(11, true), colours.label);
    return image;
}

}  // namespace velmor8::artwork
