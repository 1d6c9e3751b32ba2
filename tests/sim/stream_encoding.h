// The board's serial stream written out bit period by bit period, the plain way, for the
// decoder and sink tests: a second, independent reading of the byte layout.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "sim/stream_decoder.h"

namespace velmor8::sim::testing {

using StreamBytes = std::vector<std::uint8_t>;

// Bit period p of a frame: data line k carries sample 2k + 1 in periods 0 to 31 and sample 2k
// in periods 32 to 63, most significant bit first; bit 7 is high in the second half.
inline std::uint8_t PeriodByte(const Frame& frame, int period) {
    const bool secondHalf = period >= 32;
    const int bit = 31 - period % 32;
    std::uint8_t byte = secondHalf ? 0x80 : 0x00;
    for (int line = 0; line < 4; ++line) {
        const auto sample = static_cast<std::uint32_t>(frame[2 * line + (secondHalf ? 0 : 1)]);
        if ((sample >> bit) & 1u)
            byte = static_cast<std::uint8_t>(byte | 1u << line);
    }
    return byte;
}

inline void AppendFrame(StreamBytes& out, const Frame& frame, int bytesPerPeriod) {
    for (int period = 0; period < kBitPeriodsPerFrame; ++period) {
        for (int copy = 0; copy < bytesPerPeriod; ++copy)
            out.push_back(PeriodByte(frame, period));
    }
}

inline StreamBytes Encode(const std::vector<Frame>& frames, int bytesPerPeriod) {
    StreamBytes out;
    for (const Frame& frame : frames)
        AppendFrame(out, frame, bytesPerPeriod);
    return out;
}

inline std::vector<Frame> RandomFrames(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Frame> frames(count);
    for (Frame& frame : frames) {
        for (std::int32_t& sample : frame)
            sample = static_cast<std::int32_t>(random());
    }
    return frames;
}

}  // namespace velmor8::sim::testing
