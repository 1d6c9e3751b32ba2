#include "ui/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velmor8::ui {

QPoint PlaceBeside(const QRect& ownerFrame, const QSize& frame, const QRect& screen) {
    const int right = ownerFrame.right() + 1 + kWindowGap;
    const int left = ownerFrame.left() - kWindowGap - frame.width();
    const int roomRight = screen.right() + 1 - right;
    const int roomLeft = ownerFrame.left() - kWindowGap - screen.left();
    int x = right;
    if (roomRight < frame.width())
        x = roomLeft >= frame.width() || roomLeft > roomRight ? left : right;
    // Kept on the screen, the left edge first where the window is wider than the screen.
    x = std::max(std::min(x, screen.right() + 1 - frame.width()), screen.left());
    const int y =
        std::max(std::min(ownerFrame.top(), screen.bottom() + 1 - frame.height()), screen.top());
    return {x, y};
}

QPoint PlaceBeside(const QWidget& owner, const QWidget& tool) {
    const QRect ownerFrame = owner.frameGeometry();
    const QSize decorations = ownerFrame.size() - owner.size();
    const QRect screen = owner.screen()->availableGeometry();
    return PlaceBeside(ownerFrame, tool.size() + decorations, screen);
}

}  // namespace velmor8::ui
