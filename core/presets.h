// The three register presets of the main window, as data.
#pragma once

#include "core/register_image.h"

namespace velmor8::core {

enum class Preset { Default, Default2Ch, DsdDefaults };

// The register part of a preset: every trim to the bottom, the automute registers, and
// registers 10 to 16 from the column that the chip selects (VMD-B, or any other chip, whose
// register 16 stays as it is). The columns' MuteAll of 0 gives way to a user who has muted
// the DACs. The slide of the sliders and the refresh that follows belong to the caller.
void ApplyPresetRegisters(ControlState& state, Preset preset, bool userMuted);

}  // namespace velmor8::core
