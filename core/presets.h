// The register settings that the main window's buttons write whole: the three presets and
// what "Stream Audio" sets before the playlist opens. Each keeps the user's mute.
#pragma once

#include "core/register_image.h"

namespace velmor8::core {

enum class Preset { Default, Default2Ch, DsdDefaults };

// The register part of a preset: every trim to the bottom, the automute registers, and
// registers 10 to 16 from the column that the chip selects (VMD-B, or any other chip, whose
// register 16 stays as it is). The columns' MuteAll of 0 gives way to a user who has muted
// the DACs. The slide of the sliders and the refresh that follows belong to the caller.
void ApplyPresetRegisters(ControlState& state, Preset preset, bool userMuted);

// The input the playlist's stream needs: serial instead of S/PDIF, the widest DPLL bandwidth,
// and register 10 as 24-bit left-justified audio (standard driver, jitter reducer on,
// de-emphasis bypassed), muted only when the user has muted the DACs.
void ApplyStreamAudioRegisters(RegisterImage& image, bool userMuted);

}  // namespace velmor8::core
