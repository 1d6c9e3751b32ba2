// The About box's logo, a 16-colour picture, and the program's icon.
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>

#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"

namespace velmor8::artwork {
namespace {

constexpr int kSmallestLetteredIcon = 48;

// The sixteen colours of the classic palette that such logos are drawn in.
QList<QRgb> SixteenColours() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// Eight bars rising from left to right, coloured like the volume sliders from green to red.
void DrawLevelBars(QPainter& painter, const QRectF& area, bool sliderColours) {
    const double gap = area.width() / 8;
    for (int k = 0; k < 8; ++k) {
        const double height = area.height() * (0.35 + 0.65 * (k + 1) / 8.0);
        const QRectF bar(area.left() + k * gap + gap * 0.15, area.bottom() - height, gap * 0.7,
                         height);
        const int p = k * 256 / 7;
        painter.fillRect(bar, sliderColours ? QColor(std::min(p, 255), std::min(256 - p, 255), 0)
                                            : QColor(Qt::white));
    }
}

}  // namespace

QImage AboutLogo() {
    QImage image(88, 34, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 88, 34), QColor(0, 0, 128));
    DrawLevelBars(painter, QRectF(4, 5, 22, 24), false);
    // The largest lettering whose name still fits beside the bars, whatever font is found.
    const QString name = QStringLiteral("Velmor8");
    const QRect nameBox(28, 2, 58, 30);
    int size = 17;
    while (size > 8 && QFontMetrics(TextFont(size, true)).horizontalAdvance(name) > nameBox.width())
        --size;
    painter.setFont(TextFont(size, true));
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(nameBox, Qt::AlignCenter, name);
    painter.end();
    return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(),
                                 Qt::ThresholdDither | Qt::AvoidDither);
}

QImage ProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(SmoothHints());
    // Drawn on a 256-pixel grid and scaled, so every size is painted, never resampled.
    painter.scale(size / 256.0, size / 256.0);
    QLinearGradient face(0, 0, 0, 256);
    face.setColorAt(0, kBackdropTop.lighter(130));
    face.setColorAt(1, kBackdropBottom);
    painter.setPen(QPen(QColor(12, 16, 26), 6));
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    // Lettering smaller than about ten pixels is a smudge: the small icons show the bars alone.
    if (size < kSmallestLetteredIcon) {
        DrawLevelBars(painter, QRectF(36, 40, 184, 172), true);
        return image;
    }
    DrawLevelBars(painter, QRectF(36, 52, 184, 124), true);
    painter.setFont(TextFont(56, true));
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 176, 240, 64), Qt::AlignCenter, QStringLiteral("V8"));
    return image;
}

}  // namespace velmor8::artwork
