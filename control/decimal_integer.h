// Reading a box that should hold a signed decimal integer: how every main view reads the
// direct-access boxes (main_view.h), the window's and the fuzz target's alike.
#pragma once

#include <optional>
#include <string_view>

namespace velmor8::control {

// The value of text that is an optional sign and decimal digits, with blanks allowed around
// them; nothing for anything else, a number that does not fit in 32 bits included.
std::optional<int> ParseDecimalInteger(std::string_view text);

}  // namespace velmor8::control
