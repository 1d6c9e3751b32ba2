// The stream byte format written the plain way, one byte at a time straight from its rule:
// the yardstick for the fast encoder, and the way back from bytes to samples for reading what
// the board was sent.
#pragma once

#include <cstdint>
#include <span>

#include "stream/stream_format.h"

namespace velmor8::testing {

// Bit period p of a frame: periods 0 to 31 carry bit 31 - p of S1, S3, S5, S7 on lines 0 to
// 3 with word select low; periods 32 to 63 bit 31 - (p - 32) of S0, S2, S4, S6 with it high.
inline std::uint8_t ReferenceBitPeriod(const stream::Frame& frame, int period) {
    const bool evenHalf = period >= 32;
    const int bit = 31 - (evenHalf ? period - 32 : period);
    std::uint8_t byte = evenHalf ? 0x80 : 0x00;
    for (int line = 0; line < 4; ++line) {
        const int sample = evenHalf ? 2 * line : 2 * line + 1;
        if ((static_cast<std::uint32_t>(frame[sample]) >> bit) & 1u)
            byte = static_cast<std::uint8_t>(byte | 1 << line);
    }
    return byte;
}

// Writes FrameBytes(sampleRate) bytes: each bit period once, or twice at 48 kHz and below.
inline void ReferenceEncode(const stream::Frame& frame, int sampleRate, std::uint8_t* out) {
    const int repeat = stream::DoublesBitPeriods(sampleRate) ? 2 : 1;
    for (int period = 0; period < 64; ++period) {
        const std::uint8_t byte = ReferenceBitPeriod(frame, period);
        for (int copy = 0; copy < repeat; ++copy)
            *out++ = byte;
    }
}

// The frame that the bytes carry, read from the second byte of each pair at 48 kHz and below.
inline stream::Frame ReferenceDecode(std::span<const std::uint8_t> bytes, int sampleRate) {
    const int repeat = stream::DoublesBitPeriods(sampleRate) ? 2 : 1;
    stream::Frame frame{};
    for (int period = 0; period < 64; ++period) {
        const std::uint8_t byte = bytes[static_cast<std::size_t>(period * repeat + repeat - 1)];
        const bool evenHalf = period >= 32;
        const int bit = 31 - (evenHalf ? period - 32 : period);
        for (int line = 0; line < 4; ++line) {
            const int sample = evenHalf ? 2 * line : 2 * line + 1;
            if ((byte >> line) & 1) {
                frame[sample] = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(frame[sample]) | 1u << bit);
            }
        }
    }
    return frame;
}

}  // namespace velmor8::testing
