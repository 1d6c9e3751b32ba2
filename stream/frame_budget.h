// A source that plays for a given number of frames: the budget counts them as the feeder
// puts them into blocks, and once it is spent the rest of that last block is silence, so
// the board plays exactly that many frames and then the stream's closing silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmor8::stream {

class FrameBudget {
public:
    // No number: the source plays until it is stopped.
    explicit FrameBudget(std::optional<std::int64_t> frames = std::nullopt) : m_left(frames) {}

    // How many of the frames wanted the source may still give; those are counted as given.
    std::size_t Take(std::size_t wanted);
    bool Spent() const { return m_left && *m_left == 0; }

private:
    std::optional<std::int64_t> m_left;
};

// Fills the bytes with frames of zero samples in the stream byte format at this rate; the
// bytes hold whole frames.
void FillWithSilentFrames(std::span<std::uint8_t> bytes, int sampleRate);

}  // namespace velmor8::stream
