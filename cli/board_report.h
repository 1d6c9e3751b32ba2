// What show reports of a board, and what every command's JSON document carries as "board":
// the chip, the channel offsets, and each register the chip has with its value, its fields
// by the register map's names, and the texts the window shows for them.
#pragma once

#include <string>
#include <vector>

#include "cli/json.h"
#include "core/register_image.h"

namespace velmor8::cli {

// "VMD-A", "VMD-B" or "none".
std::string ChipName(int chipType);

// The registers of the image, for a board whose DAC has answered; only the chip and the
// offsets for one whose DAC has not. Offsets that were not read are not shown (null in the
// JSON), never as the zeros they stand at.
Json BoardReportJson(const core::ControlState& state, bool offsetsRead = true);
std::vector<std::string> BoardReportLines(const core::ControlState& state, bool offsetsRead = true);

// A register's value in hex and decimal, "0x1E  30", and the register as a line of the
// human text, "R10 ModeControl1     0x1E  30".
std::string ValueText(int value);
std::string RegisterLine(int reg, int value);

}  // namespace velmor8::cli
