// What the tone generator makes of the text in its frequency box: digits, perhaps with a
// "k" or "K" at the very end for kilohertz, between 20 Hz and half the stream's rate.
#pragma once

#include <string_view>

namespace velmor8::stream {

inline constexpr int kLowestToneFrequency = 20;
inline constexpr int kDefaultToneFrequency = 1000;
inline constexpr const char* kWrongFrequencyFormatText = "Wrong frequency format.";
inline constexpr const char* kInvalidFrequencyText =
    "Invalid Frequency\nFrequency must be between 20Hz and samplerate/2 (Nyquist Limit)";

struct FrequencyInput {
    enum class Verdict { Accepted, WrongFormat, OutOfRange };
    Verdict verdict = Verdict::Accepted;
    int hertz = 0;  // only for Accepted
};

// An empty text, or a lone "k", is 0 Hz and so out of range; so is a number too large for
// 32 bits, with or without the factor.
FrequencyInput ParseToneFrequency(std::string_view text, int sampleRate);

}  // namespace velmor8::stream
