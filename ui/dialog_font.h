// The font of every window of the program: 8-point Tahoma on a 96-dpi screen, which the
// dialog-unit layout of the templates was sized for. Debian's fonts-wine package ships a free
// font with Tahoma's metrics; where it is missing, DejaVu Sans Condensed, which is about as
// wide, takes its place.
#pragma once

#include <QFont>

namespace velmor8::ui {

// 11 pixels high, so the layout stays the same whatever dots per inch the screen reports;
// a scale factor enlarges it together with the window. Needs a QGuiApplication.
QFont DialogFont();

}  // namespace velmor8::ui
