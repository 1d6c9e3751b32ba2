/*
 * Converts between control values and register values, keeping no state between calls. A slider
 * position becomes a count of half decibels, and the way back searches that same formula, so the
 * two directions cannot disagree. Polarity boxes are packed into one bit each, and notch list
 * indexes are exchanged for codes.
 */
#include "core/control_values.h"

#include <algorithm>
#include <cmath>

namespace velmor8::core {

int VolumeRegister(int trimPosition, int channelOffset) {
    // The bottom position skips both the logarithm and the offset, so it gives 255 whatever the
    // board.
    double attenuation = 127.5;
    if (trimPosition != kTrimBottom) {
        // The offset is halved first with the integer division's truncation toward zero.
        attenuation =
            10.0 * std::log(256.0 / (256 - trimPosition)) / std::log(2.0) + channelOffset / 2;
    }
    // Rounding to single precision first is what makes p = 128 land on exactly 20.
    const float single = static_cast<float>(attenuation);
    // One count is half a decibel: position 192 with offset 3 gives 20 + 1 = 21 dB, stored as 42.
    return static_cast<int>(2.0f * single);
}

std::optional<int> TrimPositionFor(int registerByte, int channelOffset) {
    for (int position = 0; position <= kTrimBottom; ++position) {
        // The mask matters for negative results: with offset -4, position 0 gives -4, which
        // matches byte 252.
        if ((VolumeRegister(position, channelOffset) & 0xFF) == registerByte)
            return position;
    }
    return std::nullopt;
}

void ComputeVolumeRegisters(ControlState& state) {
    for (int k = 0; k < kChannelCount; ++k)
        state.RegisterImage[kVolume1 + k] =
            VolumeRegister(state.TrimPosition[k], state.ChannelOffset[k]);
}

int PolarityFromBoxes(const std::array<bool, kChannelCount>& checked) {
    int bits = 0;
    for (int k = 0; k < kChannelCount; ++k) {
        if (checked[k])
            bits |= 1 << k;
    }
    return bits;
}

bool PolarityBoxChecked(const RegisterImage& image, int channel, int chipType) {
    if (chipType == kChipVmdB)
        return false;
    return (ReadField(image, Field::ChannelPolarity) >> channel & 1) != 0;
}

int NotchCodeFromIndex(int index) {
    // An index of -1 also ends here and yields code 0.
    if (index < 0 || index >= static_cast<int>(kNotchCodes.size()))
        return 0;
    return kNotchCodes[index];
}

int NotchIndexFromCode(int code) {
    const auto it = std::find(kNotchCodes.begin(), kNotchCodes.end(), code);
    return it == kNotchCodes.end() ? 0 : static_cast<int>(it - kNotchCodes.begin());
}

}  // namespace velmor8::core
