// Reading a box that should hold a signed decimal integer.
#pragma once

#include <optional>
#include <string_view>

namespace velmor8::ui {

// The value of text that is an optional sign and decimal digits, with blanks allowed around
// them; nothing for anything else, a number that does not fit in 32 bits included.
std::optional<int> ParseDecimalInteger(std::string_view text);

}  // namespace velmor8::ui
