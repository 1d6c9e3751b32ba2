// The tone generator's channel picker: eight speakers laid out as a surround set, each a
// rectangle of the dialog's client area. A click on a speaker plays the tone on that channel
// alone; a click anywhere else plays it on all eight.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace velmor8::stream {

// The channel number that plays on all eight channels.
inline constexpr int kAllToneChannels = 8;
// The channels a tone plays on, as a set: bit k plays channel k (0-based).
using ToneChannelSet = std::uint8_t;
inline constexpr ToneChannelSet kAllToneChannelsSet = 0xFF;
constexpr ToneChannelSet ToneChannelSetOf(int channel) {
    return channel == kAllToneChannels ? kAllToneChannelsSet
                                       : static_cast<ToneChannelSet>(1u << channel);
}
// Six blanks first, so the text sits where the speakers' labels do.
inline constexpr const char* kAllChannelsLabel = "      All Channels";

struct ToneSpeaker {
    // Client pixels; left and top inside, right and bottom outside.
    int left;
    int top;
    int right;
    int bottom;
    const char* label;
    int channel;            // 0-based; the labels count from 1
    const char* shortName;  // what a command line calls it

    constexpr bool Holds(int x, int y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

// Tested in this order: where two rectangles meet, the earlier one wins.
inline constexpr std::array<ToneSpeaker, 8> kToneSpeakers{{
    {113, 23, 211, 120, "Front Left (ch 3)", 2, "FL"},
    {347, 23, 446, 120, "Front Right (ch 4)", 3, "FR"},
    {243, 4, 321, 84, "Center (ch 5)", 4, "C"},
    {6, 4, 112, 87, "Subwoofer (ch 6)", 5, "SUB"},
    {160, 237, 247, 331, "Rear Left (ch 7)", 6, "RL"},
    {316, 237, 417, 331, "Rear Right (ch 8)", 7, "RR"},
    {31, 127, 130, 223, "Aux Left (ch 1)", 0, "AL"},
    {423, 127, 519, 223, "Aux Right (ch2)", 1, "AR"},
}};

// The place in kToneSpeakers of the speaker under the point, or nothing between them.
std::optional<int> SpeakerAt(int x, int y);

}  // namespace velmor8::stream
