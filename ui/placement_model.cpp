#include "ui/placement_model.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace velmor8::ui::placement {
namespace {

// The height of a title bar, and how much of it must show for the mouse to take it.
constexpr int kTitleStrip = 24;
constexpr int kGripWidth = 100;

// A coordinate that keeps a window of this extent inside [low, high), its low edge first
// where it does not fit.
int KeptInside(int wanted, int extent, int low, int high) {
    return std::max(std::min(wanted, high - extent), low);
}

std::int64_t SquaredDistance(Point a, Point b) {
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Where neither side has room: every place that lines the window up with an edge of the
// screen, of the owner or of one of its controls is tried (the count of controls a window
// covers changes only where one of its edges crosses one of theirs), and the one that covers
// the fewest controls wins; then the one that covers the fewest other windows, the least of
// the owner, and the nearest to where it would have stood on the right.
Point LeastCovering(const Surroundings& around, Size tool, Point preferred) {
    const Rect& screen = around.screen;
    std::vector<int> xs{screen.x, screen.Right() - tool.width, preferred.x,
                        around.owner.x - kWindowGap - tool.width};
    std::vector<int> ys{preferred.y, screen.y, screen.Bottom() - tool.height,
                        around.owner.y - kWindowGap - tool.height,
                        around.owner.Bottom() + kWindowGap};
    // Touching a control finds every arrangement there is; a gap's width off it looks better
    // where that covers no more.
    for (const Rect& control : around.controls) {
        for (const int gap : {0, kWindowGap}) {
            xs.push_back(control.Right() + gap);
            xs.push_back(control.x - gap - tool.width);
            ys.push_back(control.Bottom() + gap);
            ys.push_back(control.y - gap - tool.height);
        }
    }
    for (int& x : xs)
        x = KeptInside(x, tool.width, screen.x, screen.Right());
    for (int& y : ys)
        y = KeptInside(y, tool.height, screen.y, screen.Bottom());
    std::ranges::sort(xs);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::ranges::sort(ys);
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    using Score = std::tuple<int, int, int, std::int64_t>;
    Point best = preferred;
    Score bestScore{};
    bool first = true;
    for (int y : ys) {
        for (int x : xs) {
            const Rect place(Point{x, y}, tool);
            const auto covers = [&](const Rect& r) { return place.Intersects(r); };
            const Score score{static_cast<int>(std::ranges::count_if(around.controls, covers)),
                              static_cast<int>(std::ranges::count_if(around.others, covers)),
                              place.OverlapArea(around.owner), SquaredDistance({x, y}, preferred)};
            if (first || score < bestScore) {
                best = {x, y};
                bestScore = score;
                first = false;
            }
        }
    }
    return best;
}

}  // namespace

int Rect::OverlapArea(const Rect& other) const {
    const int w = std::min(Right(), other.Right()) - std::max(x, other.x);
    const int h = std::min(Bottom(), other.Bottom()) - std::max(y, other.y);
    return w > 0 && h > 0 ? w * h : 0;
}

Point KeptOnScreen(Point wanted, Size window, const Rect& screen) {
    return {KeptInside(wanted.x, window.width, screen.x, screen.Right()),
            KeptInside(wanted.y, window.height, screen.y, screen.Bottom())};
}

Point PlaceBeside(const Surroundings& around, Size tool) {
    const Rect& screen = around.screen;
    // Level with the owner, raised where the screen ends below it.
    const int top = KeptInside(around.owner.y, tool.height, screen.y, screen.Bottom());
    const Point right{around.owner.Right() + kWindowGap, top};
    const Point left{around.owner.x - kWindowGap - tool.width, top};
    const auto fits = [&](Point at) { return screen.Contains(Rect(at, tool)); };
    const auto free = [&](Point at) {
        return std::ranges::none_of(
            around.others, [&](const Rect& other) { return other.Intersects(Rect(at, tool)); });
    };
    for (const bool needFree : {true, false}) {
        for (const Point side : {right, left}) {
            if (fits(side) && (!needFree || free(side)))
                return side;
        }
    }
    return LeastCovering(around, tool, KeptOnScreen(right, tool, screen));
}

Point PlaceMainWindow(Size main, std::span<const int> toolWidths, const Rect& screen) {
    int widest = 0;
    for (int width : toolWidths) {
        if (width > widest && main.width + kWindowGap + width <= screen.width)
            widest = width;
    }
    const int group = widest > 0 ? main.width + kWindowGap + widest : main.width;
    const Point centred{screen.x + (screen.width - group) / 2,
                        screen.y + (screen.height - main.height) / 2};
    return KeptOnScreen(centred, main, screen);
}

bool ReachableOnAScreen(const Rect& window, std::span<const Rect> screens) {
    const Rect titleBar(window.x, window.y, window.width, std::min(window.height, kTitleStrip));
    const int grip = std::min(window.width, kGripWidth);
    return std::ranges::any_of(screens, [&](const Rect& screen) {
        const int shownWidth =
            std::min(titleBar.Right(), screen.Right()) - std::max(titleBar.x, screen.x);
        return shownWidth >= grip && screen.y <= titleBar.y && titleBar.Bottom() <= screen.Bottom();
    });
}

}  // namespace velmor8::ui::placement
