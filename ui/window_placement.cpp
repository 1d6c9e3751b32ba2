#include "ui/window_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "ui/template_widgets.h"

namespace velmor8::ui {
namespace {

placement::Size FrameSize(const QWidget& window, const QWidget& decorated) {
    const QSize decorations = decorated.frameGeometry().size() - decorated.size();
    return {window.width() + decorations.width(), window.height() + decorations.height()};
}

// The controls a user works with: every visible child that carries a control id.
std::vector<placement::Rect> ControlsOnScreen(const QWidget& window) {
    std::vector<placement::Rect> controls;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        const QVariant id = child->property(kControlIdProperty);
        if (!id.isValid() || id.toInt() == kNoControlId || child->window() != &window ||
            !child->isVisibleTo(&window))
            continue;
        controls.push_back(ToPlacementRect(QRect(child->mapToGlobal(QPoint(0, 0)), child->size())));
    }
    return controls;
}

const QScreen& ScreenOf(const QWidget& window) {
    const QScreen* screen = window.screen();
    return screen ? *screen : *QGuiApplication::primaryScreen();
}

}  // namespace

placement::Rect ToPlacementRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QPoint PlaceBeside(const QWidget& owner, const QWidget& tool) {
    placement::Surroundings around;
    around.owner = ToPlacementRect(owner.frameGeometry());
    around.controls = ControlsOnScreen(owner);
    around.screen = ToPlacementRect(ScreenOf(owner).availableGeometry());
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &owner && window != &tool && window->isVisible())
            around.others.push_back(ToPlacementRect(window->frameGeometry()));
    }
    const placement::Point at = placement::PlaceBeside(around, FrameSize(tool, owner));
    return {at.x, at.y};
}

QPoint PlaceMainWindow(const QWidget& main, std::span<const int> toolWidths) {
    const placement::Point at = placement::PlaceMainWindow(
        FrameSize(main, main), toolWidths, ToPlacementRect(ScreenOf(main).availableGeometry()));
    return {at.x, at.y};
}

bool ReachableOnAScreen(const QWidget& window, QPoint place) {
    std::vector<placement::Rect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(ToPlacementRect(screen->availableGeometry()));
    const placement::Size frame = FrameSize(window, window);
    return placement::ReachableOnAScreen(
        placement::Rect(placement::Point{place.x(), place.y()}, frame), screens);
}

}  // namespace velmor8::ui
