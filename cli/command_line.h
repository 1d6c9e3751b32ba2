// The tool's command line: the demo switches, --device and --json anywhere, the command, and
// the command's own arguments.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "demo/demo_switches.h"

namespace velmor8::cli {

struct Invocation {
    demo::DemoSwitches demo;
    std::string device{};  // --device: the board or bridge to work with
    bool json = false;
    bool help = false;
    bool version = false;
    std::string command;
    std::vector<std::string> arguments;  // the command's, in order
};

struct ParsedInvocation {
    Invocation invocation;
    std::string error;  // empty when the arguments were understood
};

// The arguments after the program's name.
ParsedInvocation ParseInvocation(std::span<const std::string> arguments);

// The whole help text, and the line that goes with every complaint about a command line.
std::string UsageText();
std::string ShortUsageText();

}  // namespace velmor8::cli
