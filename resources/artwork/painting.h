// The common look of the pictures: colours, the slate backdrop, the light panels with their
// title bands, and the fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace velmor8::artwork {

// The button face of the program's windows; panels are of it, so texts on them read as on
// any dialog.
inline const QColor kButtonFace{236, 233, 216};
inline const QColor kPanelBorder{70, 82, 104};
inline const QColor kTitleBandTop{70, 104, 164};
inline const QColor kTitleBandBottom{38, 64, 114};
inline const QColor kBackdropTop{52, 66, 92};
inline const QColor kBackdropBottom{22, 30, 48};
inline const QColor kAccentGreen{96, 220, 96};
inline const QColor kAccentRed{232, 84, 72};
inline const QColor kPaleText{196, 210, 232};

// Title bands are as tall as the space a template leaves above the first control inside a
// group box.
inline constexpr int kTitleBandHeight = 12;

QImage NewPicture(int width, int height);
QPainter::RenderHints SmoothHints();

QFont TextFont(int pixelSize = 11, bool bold = false);

void FillBackdrop(QPainter& painter, const QRect& area);
// A raised light panel; with a title, a dark band across its top carries it.
void DrawPanel(QPainter& painter, const QRect& area, const QString& title = {});
// A shallow recess, behind a slider or a list.
void DrawRecess(QPainter& painter, const QRect& area);
// Text centred in a rectangle.
void DrawCentredText(QPainter& painter, const QRect& area, const QString& text, const QFont& font,
                     const QColor& colour);

}  // namespace velmor8::artwork
