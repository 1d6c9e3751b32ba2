// Where a tool window opens beside the window it belongs to: to its right where the screen
// has room, else to its left, top edges level, so that it covers none of the owner's
// controls. A side where another of the program's windows already stands counts as having
// no room while the other side is free; where neither side has room, the window goes on the
// side with more, kept on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <span>

class QWidget;

namespace velmor8::ui {

inline constexpr int kWindowGap = 8;

// All in screen coordinates, frames included: the owner's frame, the tool window's frame
// size, the screen's available area and the frames of the program's other windows.
// Answers the tool window's frame position.
QPoint PlaceBeside(const QRect& ownerFrame, const QSize& frame, const QRect& screen,
                   std::span<const QRect> others = {});

// The same for two windows on the owner's screen, among the program's other visible
// windows. The tool window need not have been shown yet: its frame is taken to add as much
// to its size as the owner's adds to the owner's.
QPoint PlaceBeside(const QWidget& owner, const QWidget& tool);

}  // namespace velmor8::ui
