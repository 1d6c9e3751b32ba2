#include "sim/stream_decoder.h"

#include <algorithm>
#include <bit>

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kWordSelect = 0x80;
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kWordSelectBits = kEveryByte * kWordSelect;
constexpr std::uint64_t kReservedBits = kEveryByte * 0x70;
// Multiplying the lowest bit of each of eight bytes by this gathers them in the top byte of
// the product, the first byte's bit highest; no two partial products meet, so nothing carries.
constexpr std::uint64_t kGatherMultiplier = 0x8040201008040201;

// Eight bytes as one word, the first byte lowest, whatever the machine's byte order.
std::uint64_t Load8(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

std::uint64_t CountReservedBitBytes(std::span<const std::uint8_t> bytes) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t reserved = Load8(&bytes[i]) & kReservedBits;
        // Folds bits 5 and 6 of every byte onto its bit 4, then counts those.
        const std::uint64_t any = (reserved | reserved >> 1 | reserved >> 2) & (kEveryByte << 4);
        count += static_cast<std::uint64_t>(std::popcount(any));
    }
    for (; i < bytes.size(); ++i)
        count += (bytes[i] & 0x70) != 0 ? 1 : 0;
    return count;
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
    const std::size_t half = frameBytes.size() / 2;
    std::uint64_t anyHighInLowHalf = 0;
    std::uint64_t allHighInHighHalf = ~std::uint64_t{0};
    for (std::size_t i = 0; i < half; i += 8) {
        anyHighInLowHalf |= Load8(&frameBytes[i]);
        allHighInHighHalf &= Load8(&frameBytes[half + i]);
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

    // One byte per bit period; of a doubled period, the second.
    std::array<std::uint8_t, kBitPeriodsPerFrame> periods;
    if (m_bytesPerPeriod == 2) {
        for (std::size_t p = 0; p < periods.size(); ++p) {
            periods[p] = frameBytes[2 * p + 1];
            if (frameBytes[2 * p] != periods[p])
                ++m_counts.differingPairs;
        }
    } else {
        std::copy_n(frameBytes.begin(), periods.size(), periods.begin());
    }
    std::array<std::uint64_t, 8> words;
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = Load8(&periods[8 * w]);

    Frame frame;
    for (int line = 0; line < 4; ++line) {
        frame[2 * line + 1] = GatherLine(&words[0], line);
        frame[2 * line] = GatherLine(&words[4], line);
    }
    frames.push_back(frame);
    ++m_counts.frames;
}

}  // namespace velmor8::sim
