// Hexadecimal digits for the failure messages, upper case and zero-padded.
#pragma once

#include <cstdio>
#include <string>

namespace velmor8::sim::testing {

inline std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace velmor8::sim::testing
