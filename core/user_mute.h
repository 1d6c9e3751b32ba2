// The user's "Mute DAC's" choice, which nothing but the user changes. Once the user has muted
// the DACs, every image the board receives keeps MuteAll = 1 until the user unmutes them: a
// writer that replaces register 10 whole (a preset, "Stream Audio") gives way to the choice.
// The volume registers hold what the trims say even while the DACs are muted, so that the
// unmute never finds them at 0 dB. The window's controller and the command-line tool both
// keep the mute through these functions.
#pragma once

#include "core/register_image.h"

namespace velmor8::core {

// The choice as the image holds it. A clock or format change mutes the DACs for a moment and
// gives the bit back afterwards; outside such a change the bit is the user's.
constexpr bool UserMuted(const RegisterImage& image) {
    return ReadField(image, Field::MuteAll) != 0;
}

// After a writer has replaced register 10 whole: MuteAll as the user has it.
constexpr void KeepUserMute(RegisterImage& image, bool userMuted) {
    WriteField(image, Field::MuteAll, userMuted ? 1 : 0);
}

// A change the DACs must not play through (a clock or serial-format change, the end of a
// stream) mutes them with MuteAll = 1, register 10 becoming (entry AND 0xFE) + 1, and returns
// the user's choice for EndChangeMute, which takes the bit off again by decrementing the
// entry unless the user had muted the DACs before.
[[nodiscard]] constexpr bool BeginChangeMute(RegisterImage& image) {
    const bool userMuted = UserMuted(image);
    image[kModeControl1] = (image[kModeControl1] & 0xFE) + 1;
    return userMuted;
}
constexpr void EndChangeMute(RegisterImage& image, bool userMuted) {
    if (!userMuted)
        image[kModeControl1] -= 1;
}

// The user mutes or unmutes the DACs. Unmuting also recomputes registers 0 to 7 from the
// trims and offsets, which muting leaves as they were.
void SetUserMute(ControlState& state, bool muted);

}  // namespace velmor8::core
