// Whether another copy of the program is running, judged by the executable names of the
// running processes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmor8::platform {

// What a process that cannot be looked at (another user's, or one that has just ended) is
// called; it never matches a real executable name.
inline constexpr std::string_view kUnknownProcessName = "Uninitialized";

// The base name of the executable of every running process, this one included, in no
// particular order. Empty when /proc cannot be read.
std::vector<std::string> RunningExecutableNames();

// True when more than one running process has an executable of exactly this base name
// (letter case counts). The program's own process is normally the first match, so a
// second one is another copy.
bool AnotherCopyRunning(std::string_view executableName);

}  // namespace velmor8::platform
