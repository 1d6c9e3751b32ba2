// The texts that show the register image on the main window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/register_image.h"

namespace velmor8::core {

inline constexpr std::string_view kMutedVolumeLabel = "---";

// "-%3.1fdB" of half the channel's volume register.
std::string VolumeLabel(int volumeRegister);
// "Automute Threshold @ %idB" from the threshold slider position.
std::string AutomuteThresholdText(int thresholdSliderPosition);
// "Automute Time is Infinite" while AutomuteTime is 0, otherwise the time that the time
// slider's code gives at the stream's sample rate.
std::string AutomuteTimeText(int automuteTime, int timeSliderPosition, int streamSampleRate);

// The thirteen mode-control lines, in the order the main window lists them.
enum class StatusLine {
    Input,
    Driver,
    Jitter,
    DeemphasisFilter,
    WordLength,
    SerialFormat,
    ModulatorGain,
    DpllBandwidth,
    DeemphasisRate,
    Dither,
    RotatorInput,
    Remapping,
    Notch,
};
inline constexpr int kStatusLineCount = 13;

// The field each line is decoded from.
Field StatusLineField(StatusLine line);
// The line's text for the image, or nothing when the line keeps what it showed before
// (a DeemphasisSelect of 3 has no meaning).
std::optional<std::string_view> ModeControlText(StatusLine line, const RegisterImage& image);

}  // namespace velmor8::core
