#include "stream/frame_budget.h"

#include <algorithm>

#include "stream/stream_format.h"

namespace velmor8::stream {

std::size_t FrameBudget::Take(std::size_t wanted) {
    if (!m_left)
        return wanted;
    const auto given = static_cast<std::size_t>(
        std::min<std::int64_t>(*m_left, static_cast<std::int64_t>(wanted)));
    *m_left -= static_cast<std::int64_t>(given);
    return given;
}

void FillWithSilentFrames(std::span<std::uint8_t> bytes, int sampleRate) {
    while (!bytes.empty())
        bytes = EncodeFrame(Frame{}, sampleRate, bytes);
}

}  // namespace velmor8::stream
