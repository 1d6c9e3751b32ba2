#include "sim/stream_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kWordSelect = 0x80;
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kWordSelectBits = kEveryByte * kWordSelect;
constexpr std::uint64_t kReservedBits = kEveryByte * 0x70;
// Multiplying the lowest bit of each of eight bytes by this gathers them in the top byte of
// the product, the first byte's bit highest; no two partial products meet, so nothing carries.
constexpr std::uint64_t kGatherMultiplier = 0x8040201008040201;

// The word tricks below take the first of eight bytes as the lowest.
static_assert(std::endian::native == std::endian::little);

std::uint64_t Load8(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t CountReservedBitBytes(std::span<const std::uint8_t> bytes) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t reserved = Load8(&bytes[i]) & kReservedBits;
        // Folds bits 4 to 6 of every byte onto its bit 0, then adds the eight bytes up in the
        // top byte of a product.
        const std::uint64_t any = (reserved >> 4 | reserved >> 5 | reserved >> 6) & kEveryByte;
        count += (any * kEveryByte) >> 56;
    }
    for (; i < bytes.size(); ++i)
        count += (bytes[i] & 0x70) != 0 ? 1 : 0;
    return count;
}

constexpr std::uint64_t kLowByteOfEveryPair = 0x00FF00FF00FF00FF;

// Of four byte pairs in a word, how many hold two different bytes.
std::uint64_t DifferingPairs(std::uint64_t pairs) {
    const std::uint64_t difference = (pairs ^ pairs >> 8) & kLowByteOfEveryPair;
    // Adding 0xFF carries into bit 8 of a pair exactly when its difference is not 0; the
    // carries are then added up in the top 16 bits of a product.
    const std::uint64_t differs = ((difference + kLowByteOfEveryPair) >> 8) & 0x0001000100010001;
    return (differs * 0x0001000100010001) >> 48;
}

// The second byte of each of four byte pairs, moved together into the low four bytes.
std::uint64_t SecondBytes(std::uint64_t pairs) {
    std::uint64_t bytes = (pairs >> 8) & kLowByteOfEveryPair;
    bytes = (bytes | bytes >> 8) & 0x0000FFFF0000FFFF;
    return (bytes | bytes >> 16) & 0xFFFFFFFF;
}

// One sample from the 32 bit periods of a half frame, as four words: the value of data line
// `line` in each period, first period in bit 31.
std::int32_t GatherLine(const std::uint64_t* halfFrame, int line) {
    std::uint32_t sample = 0;
    for (int w = 0; w < 4; ++w) {
        const std::uint64_t bits = (halfFrame[w] >> line) & kEveryByte;
        sample = sample << 8 | static_cast<std::uint32_t>((bits * kGatherMultiplier) >> 56);
    }
    return static_cast<std::int32_t>(sample);
}

}  // namespace

bool CarriesSound(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t byte) { return (byte & kDataLines) != 0; });
}

StreamDecoder::StreamDecoder(int bytesPerBitPeriod) {
    Restart(bytesPerBitPeriod);
}

void StreamDecoder::Restart(int bytesPerBitPeriod) {
    m_bytesPerPeriod = bytesPerBitPeriod == 2 ? 2 : 1;
    m_aligned = false;
    m_atStreamStart = true;
    m_highRun = 0;
    m_partialLength = 0;
}

void StreamDecoder::Decode(std::span<const std::uint8_t> bytes, std::vector<Frame>& frames) {
    m_counts.reservedBitBytes += CountReservedBitBytes(bytes);
    const std::size_t frameBytes = FrameBytes();
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (!m_aligned) {
            i = FindFrameStart(bytes, i);
            continue;
        }
        const std::size_t left = bytes.size() - i;
        if (m_partialLength == 0 && left >= frameBytes) {
            DecodeFrame(bytes.subspan(i, frameBytes), frames);
            i += frameBytes;
            continue;
        }
        const std::size_t take = std::min(frameBytes - m_partialLength, left);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), take,
                    m_partial.begin() + static_cast<std::ptrdiff_t>(m_partialLength));
        m_partialLength += take;
        i += take;
        if (m_partialLength == frameBytes) {
            m_partialLength = 0;
            DecodeFrame(std::span(m_partial).first(frameBytes), frames);
        }
    }
}

std::size_t StreamDecoder::FindFrameStart(std::span<const std::uint8_t> bytes, std::size_t from) {
    // A frame starts where word select falls after a whole high half frame. A stream's high
    // bytes before its first fall are the end of a frame that began before it: that fall
    // starts a frame too, as does a first byte that is low.
    const std::size_t highHalf = FrameBytes() / 2;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if ((bytes[i] & kWordSelect) == 0) {
            if (m_atStreamStart || m_highRun >= highHalf) {
                m_aligned = true;
                m_atStreamStart = false;
                m_highRun = 0;
                return i;
            }
            m_highRun = 0;
        } else {
            ++m_highRun;
        }
        ++m_counts.skippedBytes;
    }
    return bytes.size();
}

void StreamDecoder::DecodeFrame(std::span<const std::uint8_t> frameBytes,
                                std::vector<Frame>& frames) {
    // Word select must be low in every byte of the first half and high in every byte of the
    // second, in both bytes of a doubled period.
    const std::uint8_t* const bytes = frameBytes.data();
    const std::size_t half = frameBytes.size() / 2;
    std::uint64_t anyHighInLowHalf = 0;
    std::uint64_t allHighInHighHalf = ~std::uint64_t{0};
    for (std::size_t i = 0; i < half; i += 8) {
        anyHighInLowHalf |= Load8(bytes + i);
        allHighInHighHalf &= Load8(bytes + half + i);
    }
    if ((anyHighInLowHalf & kWordSelectBits) != 0 ||
        (allHighInHighHalf & kWordSelectBits) != kWordSelectBits) {
        ++m_counts.wordSelectErrors;
        // Look for the next frame start, counting the high run this frame ended with.
        m_aligned = false;
        m_atStreamStart = false;
        const auto highTail = std::find_if(frameBytes.rbegin(), frameBytes.rend(),
                                           [](auto b) { return (b & kWordSelect) == 0; });
        m_highRun = static_cast<std::size_t>(highTail - frameBytes.rbegin());
        return;
    }

    // Eight bit periods to a word, one byte each; of a doubled period, the second byte.
    std::array<std::uint64_t, 8> words;
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (m_bytesPerPeriod == 2) {
            const std::uint64_t first = Load8(bytes + 16 * w);
            const std::uint64_t second = Load8(bytes + 16 * w + 8);
            m_counts.differingPairs += DifferingPairs(first) + DifferingPairs(second);
            words[w] = SecondBytes(first) | SecondBytes(second) << 32;
        } else {
            words[w] = Load8(bytes + 8 * w);
        }
    }

    Frame frame;
    for (int line = 0; line < 4; ++line) {
        frame[2 * line + 1] = GatherLine(&words[0], line);
        frame[2 * line] = GatherLine(&words[4], line);
    }
    frames.push_back(frame);
    ++m_counts.frames;
}

}  // namespace velmor8::sim
