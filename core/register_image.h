// The program's process-wide control state: the image of the DAC's registers and the values
// that travel with it. The application creates one ControlState and hands it to whoever needs
// it; tests make their own. Nothing here depends on a user interface or on USB.
#pragma once

#include <array>
#include <cstdint>

#include "core/register_map.h"

namespace velmor8::core {

inline constexpr int kChannelCount = 8;
inline constexpr int kTrimBottom = 256;  // slider bottom: full attenuation

enum ChipKind : int { kChipUnknown = 0, kChipVmdA = 1, kChipVmdB = 2 };

struct ControlState {
    // Entry n is DAC register n; only the low byte is register content.
    core::RegisterImage RegisterImage{};
    // Which DAC answered the last probe; keeps its value while the board is away.
    int ChipType = kChipUnknown;
    // Slider positions, 0 = 0 dB at the top, 256 = muted at the bottom.
    std::array<int, kChannelCount> TrimPosition{};
    // Half-decibel offsets the board reports, sign-extended from one byte each.
    std::array<int, kChannelCount> ChannelOffset{};
};

// Registers 0 to 15 travel unless the chip is a VMD-B, which also has register 16.
constexpr int RegistersSent(int chipType) {
    return chipType == kChipVmdB ? 17 : 16;
}

}  // namespace velmor8::core
