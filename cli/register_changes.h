// Registers a command changed, each with its value before and after: a line of the human text
// and an entry of the JSON document's "written" (set, mute, volume) or "changed" (what a
// stream leaves set up on the board).
#pragma once

#include <string>

#include "cli/console.h"
#include "core/register_image.h"

namespace velmor8::cli {

// "R10 ModeControl1     0x00  0  ->  0x1E  30".
std::string RegisterChangeLine(int reg, int before, int after);
// {"address": 10, "name": "ModeControl1", "before": 0, "after": 30}.
Json RegisterChangeJson(int reg, int before, int after);

// The registers of the chip whose value differs from before: said in the human text under a
// heading, and set as "changed" in the document.
void ReportStreamChanges(Console& console, const core::RegisterImage& before,
                         const core::ControlState& after, Outcome& outcome);

}  // namespace velmor8::cli
