// The executables of our programs, by name: the window's single-instance check looks for its
// own, and the command-line tool looks for the window's when the board is held.
#pragma once

namespace velmor8::core {

inline constexpr const char* kWindowExecutableName = "Velmor8";
inline constexpr const char* kToolExecutableName = "velmor8ctl";

}  // namespace velmor8::core
