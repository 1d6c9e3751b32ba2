/*
 * Finds the speaker under a point; the result is a table position, not a channel: Front Left gives
 * 0 but plays channel 2.
 */
#include "stream/tone_channel_picker.h"

namespace velmor8::stream {

std::optional<int> SpeakerAt(int x, int y) {
    for (std::size_t order = 0; order < kToneSpeakers.size(); ++order) {
        if (kToneSpeakers[order].Holds(x, y))
            return static_cast<int>(order);
    }
    return std::nullopt;
}

}  // namespace velmor8::stream
