// How the values shown on the main window's controls become register values and back.
#pragma once

#include <array>
#include <optional>

#include "core/register_image.h"

namespace velmor8::core {

// Attenuation register of one channel from its slider position and the board's offset.
// The result is stored unclamped; a transfer carries its low byte.
int VolumeRegister(int trimPosition, int channelOffset);
// The rule the other way round: the lowest slider position whose volume register reaches the
// board as this byte (a transfer carries the register's low byte), or nothing when no
// position gives it. Many bytes have no position: the slider's steps grow with the
// attenuation, and nothing lies between 80 dB and the bottom's 127.5 dB.
std::optional<int> TrimPositionFor(int registerByte, int channelOffset);
// Registers 0 to 7 from TrimPosition and ChannelOffset, whatever the mute.
void ComputeVolumeRegisters(ControlState& state);

// The threshold slider runs 1..255 and holds twice the threshold.
constexpr int AutomuteThresholdFromSlider(int sliderPosition) {
    return sliderPosition / 2;
}
constexpr int ThresholdSliderPosition(const RegisterImage& image) {
    return 2 * ReadField(image, Field::AutomuteThreshold);
}

// Box k (0-based) of the eight "180°" boxes owns bit k of ChannelPolarity.
int PolarityFromBoxes(const std::array<bool, kChannelCount>& checked);
// What box k shows: its bit, except on a VMD-B, where every box shows unchecked.
bool PolarityBoxChecked(const RegisterImage& image, int channel, int chipType);

// The "Notch Delay" list has six items whose codes are not their indexes.
inline constexpr std::array<int, 6> kNotchCodes{0, 1, 3, 7, 15, 31};
int NotchCodeFromIndex(int index);
int NotchIndexFromCode(int code);  // codes outside the list read as "No Notch", index 0

}  // namespace velmor8::core
