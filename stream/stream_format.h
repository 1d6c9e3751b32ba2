// The byte stream the board clocks into the DAC's serial inputs. Each byte is one bit period:
// bits 0 to 3 are the four data lines, bit 7 the word-select line, bits 4 to 6 stay 0. A frame
// of eight samples takes 64 bit periods, most significant bit first: the odd samples S1, S3,
// S5, S7 on lines 0 to 3 with word select low, then the even samples S0, S2, S4, S6 with word
// select high. At 48000 Hz and below the board's clock takes two bytes per bit period, so
// every byte is sent twice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmor8::stream {

inline constexpr int kFrameSamples = 8;
// Sample 0 is the source's first channel.
using Frame = std::array<std::int32_t, kFrameSamples>;

inline constexpr std::size_t kStreamBlockBytes = 24576;
// One block of the ring: what one transfer carries. Every block starts with a frame.
using StreamBlock = std::span<std::uint8_t, kStreamBlockBytes>;

// The highest rate at which every bit period is sent as two equal bytes.
inline constexpr int kHighestDoubledRate = 48000;

constexpr bool DoublesBitPeriods(int sampleRate) {
    return sampleRate <= kHighestDoubledRate;
}
constexpr std::size_t FrameBytes(int sampleRate) {
    return DoublesBitPeriods(sampleRate) ? 128 : 64;
}
constexpr std::size_t FramesPerBlock(int sampleRate) {
    return kStreamBlockBytes / FrameBytes(sampleRate);
}

// Writes the frame's FrameBytes(sampleRate) bytes at the start of out and returns the rest of
// out. Throws std::length_error when out is shorter than one frame.
std::span<std::uint8_t> EncodeFrame(const Frame& frame, int sampleRate,
                                    std::span<std::uint8_t> out);

// A block of zero samples: word select alternating in runs of 32 bytes (64 at 48000 Hz and
// below), every data line low. The sender closes a stream that has played with it.
void FillSilenceBlock(StreamBlock block, int sampleRate);

}  // namespace velmor8::stream
