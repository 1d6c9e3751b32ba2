// The assignments of set: FIELD=VALUE by the register map's field names, NAME=VALUE by a
// register's name or R<n>=VALUE for a whole register, names in any letter case, values in
// decimal or hexadecimal after "0x".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "link/board_protocol.h"

namespace velmor8::cli {

struct Assignment {
    std::string text;                  // as the command line gave it
    int reg = 0;                       // the register it changes
    std::optional<core::Field> field;  // nothing for a whole register
    int value = 0;                     // within the field's or the register's range
};

struct ParsedAssignments {
    std::vector<Assignment> assignments;
    std::string error;  // empty when every argument was understood
};

ParsedAssignments ParseAssignments(std::span<const std::string> arguments);

// A warning for each two assignments that touch the same bits of a register: the later one
// wins there, which the packet, sorted by register, does not show.
std::vector<std::string> OverlapWarnings(const std::vector<Assignment>& assignments);

// Carries the assignments out on the image, in the order given, and returns the registers
// they named with their new values, in register order.
std::vector<link::RegisterValue> ApplyAssignments(const std::vector<Assignment>& assignments,
                                                  core::RegisterImage& image);

}  // namespace velmor8::cli
