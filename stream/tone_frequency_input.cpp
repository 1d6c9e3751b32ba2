#include "stream/tone_frequency_input.h"

#include <cstdint>
#include <limits>

namespace velmor8::stream {
namespace {

constexpr std::int64_t kKilo = 1000;
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

}  // namespace

FrequencyInput ParseToneFrequency(std::string_view text, int sampleRate) {
    using Verdict = FrequencyInput::Verdict;
    std::int64_t multiplier = 1;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
        multiplier = kKilo;
        text.remove_suffix(1);
    }
    // Counting stops growing once it has passed the largest 32-bit value, so a long row of
    // digits cannot overflow; what is that large is out of range anyway.
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return {Verdict::WrongFormat, 0};
        if (value <= kLargest)
            value = value * 10 + (c - '0');
    }
    value *= multiplier;
    if (value > kLargest || value < kLowestToneFrequency || value > sampleRate / 2)
        return {Verdict::OutOfRange, 0};
    return {Verdict::Accepted, static_cast<int>(value)};
}

}  // namespace velmor8::stream
