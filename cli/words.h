// Words of the command line, which the tool takes in any letter case.
#pragma once

#include <string_view>

namespace velmor8::cli {

bool EqualIgnoringCase(std::string_view a, std::string_view b);
// Strips a suffix, in any letter case, from the end of the text; true when it was there.
bool TakeSuffix(std::string_view& text, std::string_view suffix);

}  // namespace velmor8::cli
