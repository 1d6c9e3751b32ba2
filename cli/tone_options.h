// tone's command line: the window's choices (frequency, rate, word length, format, channels),
// how long to play, and the measurement signals, checked and turned into what the tone
// generator opens with. Without a measurement option the tone is the window's table tone.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "stream/tone_generator.h"

namespace velmor8::cli {

struct ToneRequest {
    stream::ToneOpening opening;          // rate, frequency, channels
    stream::ToneMeasurement measurement;  // frames, measurement signal
    std::optional<int> wordBitsIndex;     // the bit-width list's entry; none: the board's
    std::optional<int> alignmentIndex;    // the serial mode; none: the board's
};

// The request, or nothing with the reason the command line cannot be taken.
std::optional<ToneRequest> ParseToneRequest(std::span<const std::string> arguments,
                                            std::string& error);

// The serial formats by the names the window shows for them: "I2S", "LJ", "RJ".
std::string AlignmentName(int serialMode);

// The usage's lines for tone's options, as "velmor8ctl --help" lists them.
std::string ToneOptionsUsage();

}  // namespace velmor8::cli
