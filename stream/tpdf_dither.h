// Triangular dither of plus or minus one step of the word's last bit: the difference of two
// independent values spread evenly over one step, which makes the error of rounding the
// dithered value independent of the signal in its mean and its power. The same seed always
// gives the same dither.
#pragma once

#include <cstdint>
#include <random>

namespace velmor8::stream {

class TpdfDither {
public:
    explicit TpdfDither(std::uint64_t seed) : m_random(seed) {}

    // Above -1 and below 1, most often near 0.
    double Next() {
        // One draw of the standard's 64-bit engine gives both uniform values, 32 bits each.
        const std::uint64_t bits = m_random();
        const double first = static_cast<double>(bits >> 32);
        const double second = static_cast<double>(bits & 0xFFFFFFFFu);
        return (first - second) * 0x1p-32;
    }

private:
    std::mt19937_64 m_random;
};

}  // namespace velmor8::stream
