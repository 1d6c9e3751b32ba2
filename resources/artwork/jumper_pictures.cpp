// The jumper note's pictures: where the input jumpers are on the board, and how they are set
// for serial (I2S or DSD) input and for S/PDIF input. The board routes the DAC's data, bit
// clock and word clock inputs either from the serial header or from the S/PDIF receiver:
// a shunt on pins 1-2 of JP1 to JP3 selects the header, on pins 2-3 the receiver.
#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"

namespace velmor8::artwork {
namespace {

const QColor kBoardGreen{22, 104, 62};
const QColor kSilkscreen{236, 240, 230};
const QColor kShuntColour{214, 40, 40};

struct JumperRow {
    const char* name;
    const char* signal;
};
constexpr JumperRow kJumperRows[] = {{"JP1", "DATA"}, {"JP2", "BCLK"}, {"JP3", "LRCK"}};

void DrawPin(QPainter& painter, const QPointF& centre, double size) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawRect(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size));
    painter.setBrush(QColor(220, 190, 90));
    painter.drawRect(QRectF(centre.x() - size / 5, centre.y() - size / 5, size / 2.5, size / 2.5));
}

// Where the pins go: the first row's centre, the step between pins and between rows, and a
// shunt's half height. The pin numbers stand above the first row's shunts with a gap, so
// that none of them is covered.
constexpr double kPinLeft = 96;
constexpr double kFirstRowY = 48;
constexpr double kPinPitch = 26;
constexpr double kRowPitch = 32;
constexpr double kShuntHalfHeight = 11;
constexpr double kNumberHeight = 12;
constexpr double kNumberGap = 3;

// Three rows of three pins, a shunt on pins 1-2 (serial) or 2-3 (S/PDIF) of every row.
QImage JumperSetting(bool spdif) {
    QImage image = NewPicture(233, 162);
    QPainter painter(&image);
    painter.setRenderHints(SmoothHints());
    painter.fillRect(image.rect(), kBoardGreen);
    // Regular, not bold: the bold face's slash carries a wide gap after it ("S/ PDIF").
    painter.setFont(TextFont(13));
    painter.setPen(kSilkscreen);
    painter.drawText(
        QRect(0, 4, 233, 18), Qt::AlignCenter,
        spdif ? QStringLiteral("S/PDIF input") : QStringLiteral("Serial input (I2S / DSD)"));

    painter.setFont(TextFont(11));
    const double numberBottom = kFirstRowY - kShuntHalfHeight - kNumberGap;
    for (int pin = 0; pin < 3; ++pin) {
        painter.drawText(QRectF(kPinLeft + pin * kPinPitch - 10, numberBottom - kNumberHeight, 20,
                                kNumberHeight),
                         Qt::AlignCenter, QString::number(pin + 1));
    }
    for (int row = 0; row < 3; ++row) {
        const double y = kFirstRowY + row * kRowPitch;
        painter.setPen(kSilkscreen);
        painter.drawText(QRectF(8, y - 8, 80, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1 %2").arg(QString::fromLatin1(kJumperRows[row].name),
                                                     QString::fromLatin1(kJumperRows[row].signal)));
        for (int pin = 0; pin < 3; ++pin)
            DrawPin(painter, QPointF(kPinLeft + pin * kPinPitch, y), 14);
        const double shuntLeft = kPinLeft + (spdif ? kPinPitch : 0) - 11;
        painter.setPen(QPen(QColor(120, 16, 16), 1.5));
        painter.setBrush(
            QColor(kShuntColour.red(), kShuntColour.green(), kShuntColour.blue(), 210));
        painter.drawRoundedRect(
            QRectF(shuntLeft, y - kShuntHalfHeight, kPinPitch + 22, 2 * kShuntHalfHeight), 4, 4);
    }
    painter.setPen(kSilkscreen);
    painter.drawText(
        QRect(0, 140, 233, 18), Qt::AlignCenter,
        spdif ? QStringLiteral("Shunts on pins 2-3") : QStringLiteral("Shunts on pins 1-2"));
    return image;
}

void DrawChip(QPainter& painter, const QRectF& area, const QString& name) {
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(QColor(28, 28, 30));
    painter.drawRect(area);
    painter.setFont(TextFont(10, true));
    painter.setPen(QColor(210, 210, 210));
    painter.drawText(area, Qt::AlignCenter, name);
}

}  // namespace

QImage SerialJumpers() {
    return JumperSetting(false);
}

QImage SpdifJumpers() {
    return JumperSetting(true);
}

// The board from above: USB at the left, the bridge, the clock generator, the DAC and the
// eight outputs at the right; the jumper block is ringed.
QImage JumperLocation() {
    QImage image = NewPicture(207, 130);
    QPainter painter(&image);
    painter.setRenderHints(SmoothHints());
    painter.setPen(QPen(QColor(10, 60, 34), 2));
    painter.setBrush(kBoardGreen);
    painter.drawRoundedRect(QRectF(4, 6, 199, 118), 6, 6);

    painter.fillRect(QRectF(0, 50, 18, 24), QColor(180, 184, 190));
    DrawChip(painter, QRectF(28, 44, 40, 36), QStringLiteral("FX2"));
    DrawChip(painter, QRectF(82, 18, 34, 22), QStringLiteral("CLK"));
    DrawChip(painter, QRectF(110, 56, 44, 40), QStringLiteral("DAC"));
    for (int k = 0; k < 8; ++k)
        painter.fillRect(QRectF(186, 14 + k * 13, 14, 9), QColor(200, 170, 60));

    const QPointF block(84, 98);
    for (int row = 0; row < 3; ++row) {
        for (int pin = 0; pin < 3; ++pin)
            DrawPin(painter, block + QPointF(pin * 7, row * 7 - 7), 5);
    }
    painter.setPen(QPen(kShuntColour, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(block + QPointF(7, 0), 18, 16);
    painter.setFont(TextFont(11, true));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(20, 104, 50, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("JP1-JP3"));
    return image;
}

}  // namespace velmor8::artwork
