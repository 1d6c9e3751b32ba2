#include "ui/command_line.h"

namespace velmor8::ui {
namespace {

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

}  // namespace

bool AsksForHelp(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (IsHelp(argument))
            return true;
    }
    return false;
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments) {
    ParsedCommandLine parsed;
    CommandLine& options = parsed.options;
    for (const std::string& argument : arguments) {
        if (IsHelp(argument)) {
            options.help = true;
            continue;
        }
        switch (demo::TakeDemoSwitch(argument, options.demo, parsed.error)) {
            case demo::SwitchTaken::Yes:
                continue;
            case demo::SwitchTaken::Wrong:
                return parsed;
            case demo::SwitchTaken::No:
                parsed.error = "unknown option \"" + argument + "\"";
                return parsed;
        }
    }
    parsed.error = demo::CheckDemoSwitches(options.demo);
    return parsed;
}

std::string UsageText() {
    return "Usage: Velmor8 [--simulate[=BOARD] [--capture=DIR] [--trace=FILE]]\n"
           "\n"
           "Controls a Velmor8 eight-channel DAC evaluation board over USB. Without options\n"
           "the program works with the boards plugged into this computer.\n"
           "\n"
           "Demo mode, on an emulated board, with a window to plug, unplug and power-cycle it:\n" +
           demo::DemoSwitchesUsage() + "  --help              show this text\n";
}

}  // namespace velmor8::ui
