// The placement model (placement_model.h) on the program's real windows and screens: the main
// window's frame and controls, the screen it stands on, and the program's other windows.
#pragma once

#include <QPoint>
#include <QRect>
#include <span>

#include "ui/placement_model.h"

class QWidget;

namespace velmor8::ui {

placement::Rect ToPlacementRect(const QRect& rect);

// Where the tool window's frame goes beside the owner (the main window). The tool window need
// not have been shown yet: its frame is taken to add as much to its size as the owner's adds
// to the owner's.
QPoint PlaceBeside(const QWidget& owner, const QWidget& tool);

// The main window's first place on the screen it opens on, leaving room beside it for the
// widest of these tool windows that fits.
QPoint PlaceMainWindow(const QWidget& main, std::span<const int> toolWidths);

// Whether the window moved to this place could still be reached on one of the screens.
bool ReachableOnAScreen(const QWidget& window, QPoint place);

}  // namespace velmor8::ui
