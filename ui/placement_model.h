// Where the program's windows open, worked out on plain rectangles in screen pixels, frames
// included, so that the rules can be tried on any screen without one. A tool window (the tone
// generator, the playlist, the register list, the demo's board window) opens beside the main
// window: to its right where the screen has room, else to its left, top edges level; a side
// where another of the program's windows stands counts as taken while the other side is
// free. Where neither side has room it goes where it covers the fewest of the main window's
// controls. Every window opens wholly on the main window's screen.
#pragma once

#include <span>
#include <vector>

namespace velmor8::ui::placement {

// Between a tool window and the window it stands beside.
inline constexpr int kWindowGap = 8;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    Rect() = default;
    constexpr Rect(int left, int top, int w, int h) : x(left), y(top), width(w), height(h) {}
    constexpr Rect(Point at, Size size)
        : x(at.x), y(at.y), width(size.width), height(size.height) {}

    // One past the last column and row.
    constexpr int Right() const { return x + width; }
    constexpr int Bottom() const { return y + height; }
    constexpr bool Contains(const Rect& other) const {
        return other.x >= x && other.y >= y && other.Right() <= Right() &&
               other.Bottom() <= Bottom();
    }
    // The area the two share, 0 when they do not meet.
    int OverlapArea(const Rect& other) const;
    bool Intersects(const Rect& other) const { return OverlapArea(other) > 0; }
    bool operator==(const Rect&) const = default;
};

// What a tool window opens beside.
struct Surroundings {
    Rect owner;                  // the main window's frame
    std::vector<Rect> controls;  // the main window's visible controls
    Rect screen;                 // the available area of the main window's screen
    std::vector<Rect> others;    // the program's other visible windows
};

// The tool window's frame position.
Point PlaceBeside(const Surroundings& around, Size tool);

// The same for a window of this size on a screen: a place that keeps it wholly on the screen,
// nearest to the one asked for (its top left where it is larger than the screen).
Point KeptOnScreen(Point wanted, Size window, const Rect& screen);

// The main window's first place on a screen, when the user has put it nowhere yet: centred,
// or, where the screen is wide enough for it and one of its tool windows side by side, left
// of the centre so that the widest of them that fits opens beside it. Widths are frames.
Point PlaceMainWindow(Size main, std::span<const int> toolWidths, const Rect& screen);

// Whether a window remembered at this place can still be reached: its frame's top strip,
// where the title bar is, shows on one of the screens far enough to be taken with the mouse.
// A place on a screen that is gone, or above the top of every screen, is not.
bool ReachableOnAScreen(const Rect& window, std::span<const Rect> screens);

}  // namespace velmor8::ui::placement
