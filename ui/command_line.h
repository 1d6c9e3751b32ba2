// The program's command line. Without options it drives the boards attached to the computer;
// the demo switches run it on an emulated board instead.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "demo/demo_switches.h"

namespace velmor8::ui {

struct CommandLine {
    demo::DemoSwitches demo;
    bool help = false;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // empty when the arguments were understood
};

// The arguments after the program's name, with the toolkit's own options already removed.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments);
// True when the arguments ask for the help text; looked at before anything else starts.
bool AsksForHelp(std::span<const std::string> arguments);
std::string UsageText();

}  // namespace velmor8::ui
