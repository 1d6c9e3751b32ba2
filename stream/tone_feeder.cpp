#include "stream/tone_feeder.h"

namespace velmor8::stream {
namespace {

Frame FrameFor(std::int32_t entry, const ToneSettings& settings) {
    const std::int32_t sample = AlignToneSample(entry, settings.serialMode, settings.wordBits);
    Frame frame{};
    for (std::size_t k = 0; k < frame.size(); ++k) {
        if ((settings.channels >> k & 1) != 0)
            frame[k] = sample;
    }
    return frame;
}

// The frame's first bit period, sent once: bit 31 of the odd samples, word select low.
std::uint8_t FirstBitPeriod(const Frame& frame) {
    std::uint8_t byte = 0;
    for (int line = 0; line < 4; ++line) {
        const auto sample =
            static_cast<std::uint32_t>(frame[static_cast<std::size_t>(2 * line + 1)]);
        byte = static_cast<std::uint8_t>(byte | (sample >> 31) << line);
    }
    return byte;
}

}  // namespace

std::int32_t AlignToneSample(std::int32_t sample, int serialMode, int wordBits) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sample) >>
                                     AlignmentShift(serialMode, wordBits));
}

StreamFeeder::Fill ToneFeeder::FillBlock(StreamBlock block) {
    const ToneSource::Hold settings(m_source);
    const int rate = m_state.StreamSampleRate.Load();
    std::span<std::uint8_t> rest(block);
    while (!rest.empty()) {
        if (m_budget.Take(1) == 0) {
            FillWithSilentFrames(rest, rate);
            break;
        }
        const Frame first = FrameFor(NextEntry(settings->table), *settings);
        if (!DoublesBitPeriods(rate)) {
            rest = EncodeFrame(first, rate, rest);
            continue;
        }
        // Where each bit period is two bytes the frame's first byte takes one entry and the
        // other 127 bytes the next; the table was built for two entries per frame.
        const Frame second = FrameFor(NextEntry(settings->table), *settings);
        std::uint8_t& firstByte = rest.front();
        rest = EncodeFrame(second, rate, rest);
        firstByte = FirstBitPeriod(first);
    }
    return m_budget.Spent() ? Fill::Last : Fill::More;
}

std::int32_t ToneFeeder::NextEntry(const ToneTable& table) {
    // A rebuild may have left the table shorter than where the feeder was.
    if (m_position >= table.length)
        m_position = 0;
    const std::int32_t entry = table.entries[static_cast<std::size_t>(m_position)];
    if (++m_position >= table.length)
        m_position = 0;
    return entry;
}

}  // namespace velmor8::stream
