#include "ui/window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace velmor8::ui {

QPoint PlaceBeside(const QRect& ownerFrame, const QSize& frame, const QRect& screen,
                   std::span<const QRect> others) {
    // Level with the owner, raised where the screen ends below it; where the window is
    // larger than the screen, its top left shows.
    const int top =
        std::max(std::min(ownerFrame.top(), screen.bottom() + 1 - frame.height()), screen.top());
    const QPoint right(ownerFrame.right() + 1 + kWindowGap, top);
    const QPoint left(ownerFrame.left() - kWindowGap - frame.width(), top);
    const auto fits = [&](QPoint at) {
        return at.x() >= screen.left() && at.x() + frame.width() <= screen.right() + 1;
    };
    const auto free = [&](QPoint at) {
        return std::none_of(others.begin(), others.end(),
                            [&](const QRect& other) { return other.intersects(QRect(at, frame)); });
    };
    if (fits(right) && (free(right) || !fits(left) || !free(left)))
        return right;
    if (fits(left))
        return left;
    const int roomRight = screen.right() + 1 - right.x();
    const int roomLeft = ownerFrame.left() - kWindowGap - screen.left();
    const int x = roomRight >= roomLeft ? screen.right() + 1 - frame.width() : screen.left();
    return {std::max(x, screen.left()), top};
}

QPoint PlaceBeside(const QWidget& owner, const QWidget& tool) {
    const QRect ownerFrame = owner.frameGeometry();
    const QSize decorations = ownerFrame.size() - owner.size();
    std::vector<QRect> others;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &owner && window != &tool && window->isVisible())
            others.push_back(window->frameGeometry());
    }
    return PlaceBeside(ownerFrame, tool.size() + decorations, owner.screen()->availableGeometry(),
                       others);
}

}  // namespace velmor8::ui
