// The 32 x 32 pictures of the input settings lists, one per item meaning: a tile in the
// colour of its group with a small symbol of what the item does and a short label. Outside
// the tile the picture is transparent, so the list's selection shows through.
#include <QPainterPath>
#include <array>
#include <cmath>

#include "resources/artwork/painting.h"
#include "resources/artwork/pictures.h"

namespace velmor8::artwork {
namespace {

// The art area, the label areas and the symbols' offsets are plain numbers chosen for a side of
// 32, so changing this alone enlarges the tile but leaves its contents where they were.
constexpr int kSize = 32;

// DrawSymbol reads the value for Bars, LowPass, Jitter, Justify and Pair; the other symbols ignore
// it, and their rows in the table hold 0.
enum class Symbol {
    // Draws nothing, and makes InputItemPicture give the whole tile to the label, in larger type.
    None,
    Bars,     // a level meter; value = lit bars of 7
    LowPass,  // a filter response; value = knee in tenths of the width, negative: gentle
    Flat,     // a straight response: the filter bypassed
    Clock,    // a square wave
    Speaker,
    Jitter,  // a wave; value 1 = steady, 0 = shaky
    Noise,
    Chip,
    Check,
    Cross,
    Rotate,
    Justify,  // a word against one edge; value 0 = left, 1 = right
    // Value 1 mirrors the lower wave against the upper one; with 0 it follows the upper wave at
    // half the height.
    Pair,     // two opposite waves: a differential output
    Coax,
    Ramp,
};

struct ItemPicture {
    Symbol symbol;
    int value;
    // Read as Latin-1. Its length picks the type size in InputItemPicture, so a longer label gets
    // smaller letters.
    const char* label;
    // The middle tone: the gradient's light top and dark bottom and the darker border are all
    // worked out from it.
    QColor tile;
};

// The picture table copies these colours, so they must stay defined above it: objects at namespace
// scope are initialised in their order within the file.
const QColor kQuantizerTile{58, 96, 168};
const QColor kBitsTile{30, 130, 130};
const QColor kFilterTile{120, 72, 160};
const QColor kPllTile{40, 120, 70};
const QColor kClockTile{150, 100, 30};
const QColor kChannelTile{60, 80, 110};
const QColor kInputTile{170, 60, 60};
const QColor kOptionTile{90, 90, 96};

// By picture number; the input settings page table names these numbers.
const std::array<ItemPicture, 61> kPictures{{
    {Symbol::None, 0, "6 bit", kQuantizerTile},  // 0
    {Symbol::None, 0, "7 bit", kQuantizerTile},  // 1
    {Symbol::None, 0, "8 bit", kQuantizerTile},  // 2
    {Symbol::None, 0, "9 bit", kQuantizerTile},  // 3
    {Symbol::None, 0, "16", kBitsTile},          // 4
    {Symbol::None, 0, "20", kBitsTile},          // 5
    {Symbol::None, 0, "24", kBitsTile},          // 6
    {Symbol::LowPass, 5, "50k", kFilterTile},    // 7
    {Symbol::LowPass, 6, "60k", kFilterTile},    // 8
    {Symbol::LowPass, 7, "70k", kFilterTile},    // 9
    {Symbol::Bars, 6, "high", kPllTile},         // 10
    {Symbol::Bars, 7, "max", kPllTile},          // 11
    {Symbol::Bars, 2, "low", kPllTile},          // 12
    {Symbol::Bars, 1, "min", kPllTile},          // 13
    {Symbol::Bars, 4, "med", kPllTile},          // 14
    {Symbol::Bars, 5, "med+", kPllTile},         // 15
    {Symbol::Bars, 3, "med-", kPllTile},         // 16
    {Symbol::Bars, 0, "none", kPllTile},         // 17
    {Symbol::LowPass, 4, "IIR", kFilterTile},    // 18
    {Symbol::Jitter, 0, "off", kClockTile},      // 19
    {Symbol::Clock, 0, "/4", kClockTile},        // 20
    {Symbol::Clock, 0, "/8", kClockTile},        // 21
    {Symbol::Clock, 0, "/16", kClockTile},       // 22
    {Symbol::Clock, 0, "/32", kClockTile},       // 23
    {Symbol::Clock, 0, "/64", kClockTile},       // 24
    {Symbol::Flat, 0, "none", kClockTile},       // 25
    {Symbol::Speaker, 0, "1", kChannelTile},     // 26
    {Symbol::Speaker, 0, "2", kChannelTile},     // 27
    {Symbol::Speaker, 0, "3", kChannelTile},     // 28
    {Symbol::Speaker, 0, "4", kChannelTile},     // 29
    {Symbol::Speaker, 0, "5", kChannelTile},     // 30
    {Symbol::Speaker, 0, "6", kChannelTile},     // 31
    {Symbol::Speaker, 0, "7", kChannelTile},     // 32
    {Symbol::Speaker, 0, "8", kChannelTile},     // 33
    {Symbol::LowPass, -3, "32k", kFilterTile},   // 34
    {Symbol::LowPass, -4, "44.1", kFilterTile},  // 35
    {Symbol::LowPass, -5, "48k", kFilterTile},   // 36
    {Symbol::Noise, 0, "noise", kOptionTile},    // 37
    {Symbol::Chip, 0, "", kOptionTile},          // 38
    {Symbol::LowPass, -6, "on", kFilterTile},    // 39
    {Symbol::Flat, 0, "off", kFilterTile},       // 40
    {Symbol::None, 0, "1/8", kBitsTile},         // 41
    {Symbol::None, 0, "1/16", kBitsTile},        // 42
    {Symbol::Clock, 0, "SER", kInputTile},       // 43
    {Symbol::Clock, 0, "DSD", kInputTile},       // 44
    {Symbol::Justify, 0, "left", kBitsTile},     // 45
    {Symbol::Cross, 0, "off", kOptionTile},      // 46
    {Symbol::Noise, 0, "NS", kOptionTile},       // 47
    {Symbol::Chip, 0, "ext", kOptionTile},       // 48
    {Symbol::Pair, 0, "pseu", kChannelTile},     // 49
    {Symbol::Check, 0, "on", kOptionTile},       // 50
    {Symbol::Justify, 1, "right", kBitsTile},    // 51
    {Symbol::LowPass, 8, "fast", kFilterTile},   // 52
    {Symbol::LowPass, -7, "slow", kFilterTile},  // 53
    {Symbol::Rotate, 0, "rot", kOptionTile},     // 54
    {Symbol::Pair, 1, "true", kChannelTile},     // 55
    {Symbol::Jitter, 1, "on", kClockTile},       // 56
    {Symbol::Coax, 0, "SPDIF", kInputTile},      // 57
    {Symbol::Ramp, 0, "ramp", kOptionTile},      // 58
    {Symbol::Speaker, 0, "2ch", kChannelTile},   // 59
    {Symbol::Speaker, 0, "8ch", kChannelTile},   // 60
}};

// The symbol's area: the upper part of the tile, above the label.
const QRectF kArt(6, 4, 20, 14);

// Draws a level line up to the knee and then a curve down to the bottom of the area. The sign of
// the value picks the slope, its size the knee: 5 puts the knee at x = 6 + 20 * 5 / 10 = 16 and
// reaches the bottom at 19, while -3 puts it at 12 and reaches the bottom at the right edge, 26.
void DrawLowPass(QPainter& p, int value) {
    const double knee = kArt.left() + kArt.width() * std::abs(value) / 10.0;
    // A gentle fall aims 2 beyond the right edge, which moves the curve's control point outwards;
    // the std::min below brings the end point back to the edge.
    const double fall = value < 0 ? kArt.right() - knee + 2 : 3;  // gentle or steep
    QPainterPath path(QPointF(kArt.left(), kArt.top() + 3));
    path.lineTo(knee, kArt.top() + 3);
    // The control point lies at the height of the level line, so the curve leaves the knee without
    // a corner.
    path.quadTo(knee + fall / 2, kArt.top() + 3, std::min(knee + fall, kArt.right()),
                kArt.bottom());
    p.drawPath(path);
}

// Expects the white pen and the empty brush that InputItemPicture sets: drawPath also fills open
// paths, so a brush left on would turn the curves into solid shapes. The cases that need a filled
// shape set the brush and clear it again.
void DrawSymbol(QPainter& p, const ItemPicture& picture) {
    const QRectF a = kArt;
    switch (picture.symbol) {
        case Symbol::None:
            return;
        case Symbol::Bars:
            for (int k = 0; k < 7; ++k) {
                // Heights run from 3 to 12.6, inside the area's 14, and seven bars at a step of 3
                // with a width of 2 fill its 20 exactly.
                const double h = 3 + k * 1.6;
                const QRectF bar(a.left() + k * 3, a.bottom() - h, 2, h);
                // Unlit bars stay faintly visible, so the scale can be read even at value 0; value
                // 2 lights the first two.
                p.fillRect(bar, k < picture.value ? QColor(Qt::white) : QColor(255, 255, 255, 70));
            }
            return;
        case Symbol::LowPass:
            DrawLowPass(p, picture.value);
            return;
        case Symbol::Flat:
            p.drawLine(QPointF(a.left(), a.center().y()), QPointF(a.right(), a.center().y()));
            return;
        case Symbol::Clock: {
            QPainterPath path(QPointF(a.left(), a.bottom()));
            // Three periods of 7 make 21, so the last low stretch ends one pixel beyond the art
            // area, still inside the tile.
            for (int k = 0; k < 3; ++k) {
                const double x = a.left() + k * 7;
                path.lineTo(x, a.top() + 2);
                path.lineTo(x + 3.5, a.top() + 2);
                path.lineTo(x + 3.5, a.bottom());
                path.lineTo(x + 7, a.bottom());
            }
            p.drawPath(path);
            return;
        }
        case Symbol::Speaker: {
            QPolygonF cone;
            cone << QPointF(a.left() + 4, a.top() + 5) << QPointF(a.left() + 8, a.top() + 5)
                 << QPointF(a.left() + 13, a.top()) << QPointF(a.left() + 13, a.bottom())
                 << QPointF(a.left() + 8, a.bottom() - 5) << QPointF(a.left() + 4, a.bottom() - 5);
            p.setBrush(Qt::white);
            p.drawPolygon(cone);
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
            // this one runs from -60 to +60 degrees and so bulges to the right, away from the
            // cone.
            p.drawArc(QRectF(a.left() + 11, a.top() + 3, 6, 8), -60 * 16, 120 * 16);
            return;
        }
        case Symbol::Jitter: {
            QPainterPath path(QPointF(a.left(), a.center().y()));
            for (int x = 1; x <= 20; ++x) {
                // The shake is a fixed pattern, not random, so the picture comes out the same
                // every time. The remainder less 2 lies between -2 and 2, at most 1.8 pixels: x =
                // 2 gives 14 % 5 - 2 = 2, x = 3 gives -1.
                const double shake = picture.value == 1 ? 0 : ((x * 7) % 5 - 2) * 0.9;
                // 20 steps of 0.63 are 12.6, about four pi, so the wave shows two full periods.
                path.lineTo(a.left() + x, a.center().y() + 5 * std::sin(x * 0.63) + shake);
            }
            p.drawPath(path);
            return;
        }
        case Symbol::Noise:
            // Scattered but repeatable dots: the multipliers share no factor with 20 and 14, so
            // the 24 dots fall on different places. For k = 1 the offsets are 37 % 20 = 17 and 53
            // % 14 = 11.
            for (int k = 0; k < 24; ++k) {
                const double x = a.left() + (k * 37 % 20);
                const double y = a.top() + (k * 53 % 14);
                p.drawPoint(QPointF(x, y));
            }
            return;
        case Symbol::Chip:
            p.drawRect(QRectF(a.left() + 5, a.top() + 1, 10, 12));
            for (int k = 0; k < 4; ++k) {
                const double y = a.top() + 3 + k * 3;
                p.drawLine(QPointF(a.left() + 2, y), QPointF(a.left() + 5, y));
                p.drawLine(QPointF(a.left() + 15, y), QPointF(a.left() + 18, y));
            }
            return;
        case Symbol::Check:
            p.drawPolyline(QPolygonF() << QPointF(a.left() + 4, a.center().y())
                                       << QPointF(a.left() + 9, a.bottom() - 1)
                                       << QPointF(a.right() - 3, a.top() + 1));
            return;
        case Symbol::Cross:
            p.drawLine(QPointF(a.left() + 5, a.top() + 1), QPointF(a.right() - 5, a.bottom() - 1));
            p.drawLine(QPointF(a.right() - 5, a.top() + 1), QPointF(a.left() + 5, a.bottom() - 1));
            return;
        case Symbol::Rotate:
            // 300 degrees starting at 30 leave a gap of 60 at the right; the short stroke below
            // crosses the arc's upper end as its arrow head.
            p.drawArc(QRectF(a.left() + 3, a.top(), 14, 14), 30 * 16, 300 * 16);
            p.drawLine(QPointF(a.left() + 16, a.top() + 2), QPointF(a.left() + 16, a.top() + 6));
            return;
        case Symbol::Justify:
            for (int k = 0; k < 3; ++k) {
                // The lines are 8, 14 and 8 long; the uneven lengths make it visible which edge
                // they share. For the right edge they start at x = 18, 12 and 18.
                const double length = 8 + (k % 2) * 6;
                const double y = a.top() + 2 + k * 5;
                const double x = picture.value == 0 ? a.left() : a.right() - length;
                p.drawLine(QPointF(x, y), QPointF(x + length, y));
            }
            return;
        case Symbol::Pair: {
            QPainterPath upper(QPointF(a.left(), a.top() + 4));
            QPainterPath lower(QPointF(a.left(), a.bottom() - 4));
            for (int x = 1; x <= 20; ++x) {
                const double s = 3 * std::sin(x * 0.63);
                upper.lineTo(a.left() + x, a.top() + 4 - s);
                // Where s is 3 the upper wave is at y = 5; the lower one is then at 17 for value
                // 1, and at 12.5 for value 0.
                lower.lineTo(a.left() + x, a.bottom() - 4 + (picture.value == 1 ? s : -s * 0.5));
            }
            p.drawPath(upper);
            p.drawPath(lower);
            return;
        }
        case Symbol::Coax:
            p.drawEllipse(a.center(), 6, 6);
            p.setBrush(Qt::white);
            p.drawEllipse(a.center(), 2, 2);
            p.setBrush(Qt::NoBrush);
            return;
        case Symbol::Ramp:
            p.drawPolyline(QPolygonF()
                           << QPointF(a.left(), a.bottom()) << QPointF(a.right() - 4, a.top() + 1)
                           << QPointF(a.right(), a.top() + 1));
            return;
    }
}

}  // namespace

// Paints the tile, then the symbol, then the label, so the label lies on top. A number outside 0
// to 60 makes at() throw std::out_of_range; a negative one becomes a huge index in the cast and
// throws as well.
QImage InputItemPicture(int number) {
    const ItemPicture& picture = kPictures.at(static_cast<std::size_t>(number));
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area around the tile must be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(SmoothHints());

    QLinearGradient shade(0, 1, 0, kSize - 1);
    shade.setColorAt(0, picture.tile.lighter(135));
    shade.setColorAt(1, picture.tile.darker(125));
    p.setPen(QPen(picture.tile.darker(170), 1));
    p.setBrush(shade);
    // The half-pixel offsets centre the one-pixel border on columns 1 and 30, so it covers whole
    // pixels and leaves a transparent margin of one pixel.
    p.drawRoundedRect(QRectF(1.5, 1.5, kSize - 3, kSize - 3), 5, 5);

    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Drops the gradient before the symbol is drawn, since DrawSymbol's outlines would otherwise
    // be filled with it.
    p.setBrush(Qt::NoBrush);
    DrawSymbol(p, picture);

    const QString label = QString::fromLatin1(picture.label);
    const bool alone = picture.symbol == Symbol::None;
    // Type size in pixels by label length: alone, "16" gets 15 and "6 bit" 10; under a symbol,
    // "50k" gets 9 and "44.1" or "SPDIF" 8.
    const int pixels = alone ? (label.size() <= 2 ? 15 : 10) : (label.size() <= 3 ? 9 : 8);
    // Under a symbol the label's strip begins at y = 18, just where the art area ends.
    const QRect labelArea = alone ? QRect(2, 2, kSize - 4, kSize - 4) : QRect(2, 18, kSize - 4, 12);
    DrawCentredText(p, labelArea, label, TextFont(pixels, true), Qt::white);
    return image;
}

}  // namespace velmor8::artwork
