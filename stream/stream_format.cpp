#include "stream/stream_format.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "stream/table_encoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
void EncodeWithTables(const Frame& frame, std::uint8_t* out) {
    const auto sample = [&](int s) { return static_cast<std::uint32_t>(frame[s]); };
    EncodeHalf<kRepeat>(sample(1), sample(3), sample(5), sample(7), 0, out);
    EncodeHalf<kRepeat>(sample(0), sample(2), sample(4), sample(6), kWordSelectHigh,
                        out + 32 * kRepeat);
}

#if defined(__SSE2__)
// The same transposition eight bit periods of all eight samples at a time: a 64-bit lane
// holds one byte of every sample, one row per sample, and a bit-matrix transpose turns the
// rows into bit periods. The rows are ordered S1, S3, S5, S7, S0, S2, S4, S6, so each period
// comes out with the odd samples in its low nibble and the even ones in its high nibble.

// Moves bit 8r + t of each 64-bit lane to 8t + r, in three exchanges of bit blocks.
inline __m128i TransposeBits(__m128i x) {
    __m128i t =
        _mm_and_si128(_mm_xor_si128(x, _mm_srli_epi64(x, 7)), _mm_set1_epi64x(0x00AA00AA00AA00AA));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi64(t, 7)));
    t = _mm_and_si128(_mm_xor_si128(x, _mm_srli_epi64(x, 14)), _mm_set1_epi64x(0x0000CCCC0000CCCC));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi64(t, 14)));
    t = _mm_and_si128(_mm_xor_si128(x, _mm_srli_epi64(x, 28)), _mm_set1_epi64x(0x00000000F0F0F0F0));
    return _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi64(t, 28)));
}

// The sixteen bytes in the opposite order: most significant bit first.
inline __m128i ReverseBytes(__m128i x) {
    x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
    x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

template <int kRepeat>
inline void StorePeriods(std::uint8_t* out, __m128i periods) {
    if constexpr (kRepeat == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), periods);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(periods, periods));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(periods, periods));
    }
}

template <int kRepeat>
void EncodeWithSse2(const Frame& frame, std::uint8_t* out) {
    const __m128 low = _mm_loadu_ps(reinterpret_cast<const float*>(frame.data()));
    const __m128 high = _mm_loadu_ps(reinterpret_cast<const float*>(frame.data() + 4));
    // Unpacking bytes, then pairs, then quadruples of (p, q) puts p's samples at rows 0, 4,
    // 2, 6 and q's at rows 1, 5, 3, 7; these orders make the rows S1, S3, ..., S6.
    const __m128i p = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(0, 1, 0, 1)));
    const __m128i q = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 3, 2, 3)));
    const __m128i bytes01 = _mm_unpacklo_epi8(p, q);
    const __m128i bytes23 = _mm_unpackhi_epi8(p, q);
    const __m128i pairs0 = _mm_unpacklo_epi16(bytes01, bytes23);
    const __m128i pairs1 = _mm_unpackhi_epi16(bytes01, bytes23);
    // Lane k holds sample byte k of the eight rows; bytes 3 and 2 carry bit periods 0 to 15.
    const __m128i sampleBytes01 = _mm_unpacklo_epi32(pairs0, pairs1);
    const __m128i sampleBytes23 = _mm_unpackhi_epi32(pairs0, pairs1);
    const __m128i first = ReverseBytes(TransposeBits(sampleBytes23));
    const __m128i second = ReverseBytes(TransposeBits(sampleBytes01));

    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    const __m128i wordSelect = _mm_set1_epi8(static_cast<char>(0x80));
    const auto evenHalf = [&](__m128i periods) {
        return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(periods, 4), lowNibble), wordSelect);
    };
    StorePeriods<kRepeat>(out, _mm_and_si128(first, lowNibble));
    StorePeriods<kRepeat>(out + 16 * kRepeat, _mm_and_si128(second, lowNibble));
    StorePeriods<kRepeat>(out + 32 * kRepeat, evenHalf(first));
    StorePeriods<kRepeat>(out + 48 * kRepeat, evenHalf(second));
}
#endif

}  // namespace

void EncodeFrameWithTables(const Frame& frame, bool doubled, std::uint8_t* out) {
    if (doubled) {
        EncodeWithTables<2>(frame, out);
    } else {
        EncodeWithTables<1>(frame, out);
    }
}

std::span<std::uint8_t> EncodeFrame(const Frame& frame, int sampleRate,
                                    std::span<std::uint8_t> out) {
    const std::size_t bytes = FrameBytes(sampleRate);
    if (out.size() < bytes)
        throw std::length_error("no room for a whole stream frame");
#if defined(__SSE2__)
    if (DoublesBitPeriods(sampleRate)) {
        EncodeWithSse2<2>(frame, out.data());
    } else {
        EncodeWithSse2<1>(frame, out.data());
    }
#else
    EncodeFrameWithTables(frame, DoublesBitPeriods(sampleRate), out.data());
#endif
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
