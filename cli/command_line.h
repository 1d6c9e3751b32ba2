// The tool's command line: the demo switches, --device and --json anywhere, the command, and
// the command's own arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_switches.h"

namespace velmor8::cli {

// Ends the options, the tool's and the command's: every argument after it is an operand.
inline constexpr std::string_view kEndOfOptions = "--";

struct Invocation {
    demo::DemoSwitches demo;
    std::string device{};  // --device: the board or bridge to work with
    bool json = false;
    // -v: the diagnostic log's information and warnings on standard error; -vv its detail too.
    int verbosity = 0;
    bool help = false;
    bool version = false;
    std::string command;
    // The command's, in order; an end of options among them stays there as kEndOfOptions, for
    // the command's own options to stop at.
    std::vector<std::string> arguments;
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
// The help for one command: its usage line, its part of the whole text and the sections
// that belong to it; nothing for a name that is no command.
std::optional<std::string> CommandUsageText(std::string_view command);

}  // namespace velmor8::cli
