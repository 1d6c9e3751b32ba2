// The documents the program hands to the desktop: the analyser test files of the Audio
// Precision files dialog and the help pages. Paths are relative to the directory the
// program was started from.
#pragma once

#include <array>
#include <string_view>

namespace velmor8::core {

enum class Analyser { Ap2322, Ap2722 };

// The seven test buttons, top to bottom.
inline constexpr std::array<std::string_view, 7> kApTestNames{
    "DNR", "FREQ RESPONSE", "IMD", "IMPULSE RESPONSE", "LINEARITY", "OSF FILTER", "THD"};

// Test 0 to 6 for the chosen analyser; forward slashes.
std::string_view ApTestFile(int test, Analyser analyser);

inline constexpr std::string_view kHelpPage = "help.html";
inline constexpr std::string_view kAdvancedHelpPage = "help_eng.html";
// Written with the backslashes the help's own links use; the opener maps them.
inline constexpr std::string_view kJumperHelpPage = "Help\\eng\\modecontrol1.html";

}  // namespace velmor8::core
