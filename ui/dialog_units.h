// Dialog units, the measure that the window templates use: one unit is a quarter of the
// dialog font's average character width across and an eighth of its height down. For the
// 8-point dialog font on a 96-dpi screen that is 1.5 pixels across and 1.625 pixels down, so
// the 447 x 236 main window is 671 x 384 pixels, the size of its skins.
#pragma once

namespace velmor8::ui {

struct DialogRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const DialogRect&) const = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Truncating, like the controls' own arithmetic; both edges are converted, so controls that
// meet in dialog units meet in pixels.
constexpr int DialogUnitsToPixelsX(int units) {
    return units * 3 / 2;
}
constexpr int DialogUnitsToPixelsY(int units) {
    return units * 13 / 8;
}

constexpr PixelRect ToPixels(const DialogRect& r) {
    const int x = DialogUnitsToPixelsX(r.left);
    const int y = DialogUnitsToPixelsY(r.top);
    return {x, y, DialogUnitsToPixelsX(r.left + r.width) - x,
            DialogUnitsToPixelsY(r.top + r.height) - y};
}

// A whole window covers every pixel that its last unit touches: 447 x 236 units are
// 671 x 384 pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
};
constexpr PixelSize WindowPixels(int widthUnits, int heightUnits) {
    return {(widthUnits * 3 + 1) / 2, (heightUnits * 13 + 7) / 8};
}

}  // namespace velmor8::ui
