// Triangular dither of plus or minus one step of the word's last bit: the difference of two
// independent values spread evenly over one step, which makes the error of rounding the
// dithered value independent of the signal in its mean and its power. The same seed always
// gives the same dither.
//
// The values come from xoshiro256++, seeded through splitmix64 as its authors advise: eight
// channels at 192 kHz need 1.5 million draws a second, which the standard library's engines
// give only at a good part of the feeder's time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace velmor8::stream {

class TpdfDither {
public:
    explicit TpdfDither(std::uint64_t seed) {
        for (std::uint64_t& word : m_state) {
            seed += 0x9E3779B97F4A7C15u;
            std::uint64_t mixed = seed;
            mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
            mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
            word = mixed ^ (mixed >> 31);
        }
    }

    // Above -1 and below 1, most often near 0.
    double Next() {
        // One draw gives both uniform values, 32 bits each.
        const std::uint64_t bits = Draw();
        const double first = static_cast<double>(bits >> 32);
        const double second = static_cast<double>(bits & 0xFFFFFFFFu);
        return (first - second) * 0x1p-32;
    }

private:
    std::uint64_t Draw() {
        std::array<std::uint64_t, 4>& s = m_state;
        const std::uint64_t result = std::rotl(s[0] + s[3], 23) + s[0];
        const std::uint64_t shifted = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= shifted;
        s[3] = std::rotl(s[3], 45);
        return result;
    }

    std::array<std::uint64_t, 4> m_state{};
};

}  // namespace velmor8::stream
