// The contrast ratio of two colours as accessibility guidelines measure it: the relative
// luminances of their sRGB components, (lighter + 0.05) / (darker + 0.05), from 1 (the same)
// to 21 (black on white). Text and marks that must be read at a glance need 3 at least.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace velmor8::testing {

inline double RelativeLuminance(const QColor& colour) {
    const auto linear = [](int component) {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

inline double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace velmor8::testing
