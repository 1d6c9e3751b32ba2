// Backgrounds of the Audio Precision files dialog, the tone generator and the playlist.
#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"
#include "ui/dialog_layouts.h"
#include "ui/dialog_units.h"

namespace velmor8::artwork {
namespace {

QRect PixelsOf(const ui::DialogRect& units) {
    const ui::PixelRect r = ui::ToPixels(units);
    return {r.x, r.y, r.width, r.height};
}

void DrawHeading(QPainter& painter, const QRect& area, const QString& text) {
    painter.save();
    painter.setRenderHints(SmoothHints());
    painter.setFont(TextFont(13, true));
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

}  // namespace

// 125 x 145 dialog units: seven test buttons in a column under a heading, the two analyser
// choices and "Close" at the bottom.
QImage ApFilesBackground() {
    QImage image = NewPicture(188, 236);
    QPainter painter(&image);
    FillBackdrop(painter, image.rect());
    DrawHeading(painter, PixelsOf({7, 1, 111, 13}), QStringLiteral("Audio Precision tests"));
    DrawPanel(painter, PixelsOf({4, 13, 117, 102}));
    DrawPanel(painter, PixelsOf({4, 116, 62, 24}), QString());
    return image;
}

// The speakers of a surround set around the listener, each in its picture's place, and a
// panel in the middle for the tone's settings.
QImage ToneGeneratorBackground() {
    QImage image = NewPicture(528, 335);
    QPainter painter(&image);
    FillBackdrop(painter, image.rect());
    painter.setRenderHints(SmoothHints());
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(70, 40, 388, 270));
    for (const ui::ToneChannelPlace& place : ui::kToneChannelPlaces)
        DrawRecess(painter, place.area.adjusted(-2, -2, 2, 2));
    DrawPanel(painter, QRect(140, 126, 270, 104), QStringLiteral("Tone"));
    painter.setFont(TextFont(11));
    painter.setPen(kPaleText);
    painter.drawText(QRect(8, 300, 140, 30), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("Click a speaker, or the\nspace between, for all"));
    return image;
}

// The playlist above, the row of picture buttons below.
QImage PlaylistBackground() {
    QImage image = NewPicture(528, 244);
    QPainter painter(&image);
    FillBackdrop(painter, image.rect());
    DrawPanel(painter, QRect(6, 6, 516, 196), QStringLiteral("Playlist"));
    const QRect strip(8, ui::kPlaylistButtonTop - 4, 512,
                      ui::kPlaylistButtonBottom - ui::kPlaylistButtonTop + 9);
    painter.fillRect(strip, QColor(14, 20, 34));
    for (const ui::PlaylistButtonPlace& place : ui::kPlaylistButtons) {
        painter.fillRect(QRect(QPoint(place.left - 2, ui::kPlaylistButtonTop - 2),
                               QPoint(place.right + 2, ui::kPlaylistButtonBottom + 2)),
                         QColor(40, 52, 76));
    }
    return image;
}

}  // namespace velmor8::artwork
