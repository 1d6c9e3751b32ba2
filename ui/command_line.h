// The program's command line. Without options it drives the first board attached to the
// computer, with --device the one named; the demo switches run it on emulated boards instead.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "demo/demo_switches.h"

namespace velmor8::ui {

struct CommandLine {
    demo::DemoSwitches demo;
    std::string device{};  // --device: the board to work with; empty for the first
    bool help = false;
    bool version = false;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // empty when the arguments were understood
};

// The arguments after the program's name, with the toolkit's own options already removed.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments);

// What the arguments ask to have printed instead of running the program. Looked at before
// anything else starts, since neither text needs a screen; the first of them counts.
enum class PrintRequest { None, Help, Version };
PrintRequest AsksToPrint(std::span<const std::string> arguments);
std::string UsageText();
// "Velmor8 2.0.2.1" and a line end.
std::string VersionText();

}  // namespace velmor8::ui
