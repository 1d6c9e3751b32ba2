// Turns the board's serial stream bytes back into frames of eight samples, the way the board's
// serial audio interface clocks them out to the DACs. Each byte is one bit period of four data
// lines (bits 0 to 3) and the word-select line (bit 7); a frame is 64 bit periods, most
// significant bit first: while word select is low, line k carries sample 2k + 1, while it is
// high, sample 2k. At 48 kHz and below the host sends every bit period as two bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmor8::sim {

using Frame = std::array<std::int32_t, 8>;

inline constexpr int kBitPeriodsPerFrame = 64;

// Two bytes per bit period at 48 kHz and below, one above.
constexpr int BytesPerBitPeriod(int rateHz) {
    return rateHz <= 48000 ? 2 : 1;
}

// Bytes per second the board takes at this sample rate; 0 while the clock is stopped.
constexpr std::int64_t StreamByteRate(int rateHz) {
    return rateHz <= 0 ? 0 : std::int64_t{rateHz} * kBitPeriodsPerFrame * BytesPerBitPeriod(rateHz);
}

// The four data lines of a stream byte; the word-select line is bit 7.
inline constexpr std::uint8_t kDataLines = 0x0F;

// False when no data line is high anywhere in the bytes, so that they can only decode to
// samples of zero, whatever their alignment.
bool CarriesSound(std::span<const std::uint8_t> bytes);

struct DecoderCounts {
    std::uint64_t frames = 0;
    // Bytes passed over while looking for the start of a frame.
    std::uint64_t skippedBytes = 0;
    // Frames whose word-select line was not 32 bit periods low, then 32 high; they are not
    // decoded, and the decoder looks for the next frame start.
    std::uint64_t wordSelectErrors = 0;
    // Two-byte bit periods whose bytes differ; the second byte is the one decoded.
    std::uint64_t differingPairs = 0;
    // Bytes with any of the unused bits 4 to 6 set.
    std::uint64_t reservedBitBytes = 0;
};

// Not thread-safe: one stream thread feeds it.
class StreamDecoder {
public:
    explicit StreamDecoder(int bytesPerBitPeriod = 1);

    // A new stream begins, perhaps at another width: the alignment is forgotten (its first
    // byte with word select low starts a frame), the counts are kept.
    void Restart(int bytesPerBitPeriod);

    // Decodes the next bytes of the stream, carrying a partial frame over to the next call,
    // and appends every frame completed to frames.
    void Decode(std::span<const std::uint8_t> bytes, std::vector<Frame>& frames);

    const DecoderCounts& Counts() const { return m_counts; }

private:
    std::size_t FrameBytes() const { return std::size_t{kBitPeriodsPerFrame} * m_bytesPerPeriod; }
    // Skips bytes until a frame starts; returns the index of its first byte, or the end.
    std::size_t FindFrameStart(std::span<const std::uint8_t> bytes, std::size_t from);
    void DecodeFrame(std::span<const std::uint8_t> frameBytes, std::vector<Frame>& frames);

    int m_bytesPerPeriod = 1;
    DecoderCounts m_counts;

    bool m_aligned = false;
    // Before alignment: whether no byte with word select low has come since the stream began
    // (the first such byte starts a frame), and how many bytes in a row had word select high.
    bool m_atStreamStart = true;
    std::size_t m_highRun = 0;
    // A frame that the last call left unfinished.
    std::array<std::uint8_t, 2 * kBitPeriodsPerFrame> m_partial{};
    std::size_t m_partialLength = 0;
};

}  // namespace velmor8::sim
