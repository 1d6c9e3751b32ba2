// Text that a device sends us, fit to be printed on a terminal: a product or version string may
// hold anything, and raw on a terminal an escape sequence sets its title or colours and a
// newline forges a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace velmor8::cli {

// The text with every control character written as an escape: \n, \r, \t and \\ as in C, other
// C0 controls, DEL and bytes that are no UTF-8 as \xNN, the C1 controls (U+0080 to U+009F,
// which some terminals obey as well) as \uNNNN. Everything else, UTF-8 included, stays.
std::string PrintableText(std::string_view text);

}  // namespace velmor8::cli
