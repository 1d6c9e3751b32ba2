#include "stream/stream_format.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace velmor8::stream {
namespace {

// Encoding is a bit transposition: bit 31 - p of four samples becomes bits 0 to 3 of byte p.
// The tables spread the eight bits of one sample byte over eight output bytes (each one
// kRepeat times), one bit in bit 0 of each, most significant bit first in memory. Four table
// words, shifted by the line number and ORed, give eight bit periods at once; no bit of one
// output byte ever reaches the next, so whole words can be combined and stored.
template <int kRepeat>
using SpreadTable = std::array<std::array<std::uint64_t, kRepeat>, 256>;

template <int kRepeat>
constexpr SpreadTable<kRepeat> MakeSpreadTable() {
    SpreadTable<kRepeat> table{};
    for (int value = 0; value < 256; ++value) {
        for (int at = 0; at < 8 * kRepeat; ++at) {
            const int bit = 7 - at / kRepeat;
            const int word = at / 8;
            const int byte = std::endian::native == std::endian::little ? at % 8 : 7 - at % 8;
            table[value][word] |= static_cast<std::uint64_t>((value >> bit) & 1) << (8 * byte);
        }
    }
    return table;
}

alignas(64) constexpr SpreadTable<1> kSpreadOnce = MakeSpreadTable<1>();
alignas(64) constexpr SpreadTable<2> kSpreadTwice = MakeSpreadTable<2>();

constexpr std::uint64_t kWordSelectHigh = 0x8080808080808080;

template <int kRepeat>
constexpr const SpreadTable<kRepeat>& Spread() {
    if constexpr (kRepeat == 1) {
        return kSpreadOnce;
    } else {
        return kSpreadTwice;
    }
}

// Bit periods 8c to 8c + 7 of a half frame whose four data lines carry the samples l0 to l3,
// with the sample byte that holds bits 31 - 8c to 24 - 8c at kShift.
template <int kRepeat, int kShift>
inline void EncodeEightPeriods(std::uint32_t l0, std::uint32_t l1, std::uint32_t l2,
                               std::uint32_t l3, std::uint64_t wordSelect, std::uint8_t* out) {
    const SpreadTable<kRepeat>& spread = Spread<kRepeat>();
    const auto& s0 = spread[(l0 >> kShift) & 0xFF];
    const auto& s1 = spread[(l1 >> kShift) & 0xFF];
    const auto& s2 = spread[(l2 >> kShift) & 0xFF];
    const auto& s3 = spread[(l3 >> kShift) & 0xFF];
    for (int word = 0; word < kRepeat; ++word) {
        const std::uint64_t periods =
            s0[word] | s1[word] << 1 | s2[word] << 2 | s3[word] << 3 | wordSelect;
        std::memcpy(out + 8 * word, &periods, sizeof periods);
    }
}

// The 32 bit periods of one half frame, kRepeat bytes each.
template <int kRepeat>
inline void EncodeHalf(std::uint32_t l0, std::uint32_t l1, std::uint32_t l2, std::uint32_t l3,
                       std::uint64_t wordSelect, std::uint8_t* out) {
    constexpr int kChunk = 8 * kRepeat;
    EncodeEightPeriods<kRepeat, 24>(l0, l1, l2, l3, wordSelect, out);
    EncodeEightPeriods<kRepeat, 16>(l0, l1, l2, l3, wordSelect, out + kChunk);
    EncodeEightPeriods<kRepeat, 8>(l0, l1, l2, l3, wordSelect, out + 2 * kChunk);
    EncodeEightPeriods<kRepeat, 0>(l0, l1, l2, l3, wordSelect, out + 3 * kChunk);
}

template <int kRepeat>
void EncodeFrameAs(const Frame& frame, std::uint8_t* out) {
    const auto sample = [&](int s) { return static_cast<std::uint32_t>(frame[s]); };
    EncodeHalf<kRepeat>(sample(1), sample(3), sample(5), sample(7), 0, out);
    EncodeHalf<kRepeat>(sample(0), sample(2), sample(4), sample(6), kWordSelectHigh,
                        out + 32 * kRepeat);
}

}  // namespace

std::span<std::uint8_t> EncodeFrame(const Frame& frame, int sampleRate,
                                    std::span<std::uint8_t> out) {
    const std::size_t bytes = FrameBytes(sampleRate);
    if (out.size() < bytes)
        throw std::length_error("no room for a whole stream frame");
    if (DoublesBitPeriods(sampleRate)) {
        EncodeFrameAs<2>(frame, out.data());
    } else {
        EncodeFrameAs<1>(frame, out.data());
    }
    return out.subspan(bytes);
}

void FillSilenceBlock(StreamBlock block, int sampleRate) {
    // Word select is high in the second half of every frame: bit 5 of the byte's position
    // for 64-byte frames, bit 6 for 128-byte ones.
    const std::size_t halfFrame = FrameBytes(sampleRate) / 2;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = (i & halfFrame) != 0 ? 0x80 : 0x00;
}

}  // namespace velmor8::stream
