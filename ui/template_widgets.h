// The widgets of a window template: one per control, of its kind, with its caption, at its
// rectangle converted from dialog units, carrying its id as the dynamic property
// "controlId". Group boxes are made but never shown; the window's skin draws them.
#pragma once

#include <QWidget>
#include <map>

#include "ui/main_window_template.h"

namespace velmor8::ui {

inline constexpr const char* kControlIdProperty = "controlId";

// The widgets by id; those without one (group boxes) are children of the window but not in
// the map. Created in template order, which is the tab order.
std::map<int, QWidget*> BuildControls(QWidget& window, const WindowTemplate& windowTemplate);

}  // namespace velmor8::ui
