// Thumb colours that follow the value a slider stands for.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmor8::core {

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Colour&) const = default;
};

inline constexpr Colour kDisabledGrey{160, 160, 160};
inline constexpr Colour kButtonFace{236, 233, 216};

// Green at 0 dB, through olive, to red at full attenuation.
constexpr Colour VolumeColour(int position) {
    return {std::min(position, 255), std::min(256 - position, 255), 0};
}

// A pale blue family for the automute sliders.
constexpr Colour AutomuteColour(int position) {
    const int v = (position / 2 + 127) % 256;
    return {v, v, 255};
}

}  // namespace velmor8::core
