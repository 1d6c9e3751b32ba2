#include "ui/command_line.h"

#include "core/version.h"
#include "session/device_switch.h"

namespace velmor8::ui {
namespace {

PrintRequest PrintRequestOf(std::string_view argument) {
    if (argument == "--help" || argument == "-h")
        return PrintRequest::Help;
    if (argument == "--version")
        return PrintRequest::Version;
    return PrintRequest::None;
}

}  // namespace

PrintRequest AsksToPrint(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (const PrintRequest request = PrintRequestOf(argument); request != PrintRequest::None)
            return request;
    }
    return PrintRequest::None;
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments) {
    ParsedCommandLine parsed;
    CommandLine& options = parsed.options;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (const std::size_t taken =
                session::TakeDeviceSwitch(arguments, at, options.device, parsed.error)) {
            if (!parsed.error.empty())
                return parsed;
            at += taken - 1;
            continue;
        }
        switch (PrintRequestOf(argument)) {
            case PrintRequest::Help:
                options.help = true;
                continue;
            case PrintRequest::Version:
                options.version = true;
                continue;
            case PrintRequest::None:
                break;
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
    return "Usage: Velmor8 [--device NAME] [--simulate[=BOARD[,BOARD...]] [--capture=DIR]\n"
           "               [--trace=FILE]]\n"
           "       Velmor8 --help | --version\n"
           "\n"
           "Controls a Velmor8 eight-channel DAC evaluation board over USB. Without options\n"
           "the program works with the first board plugged into this computer, and names it in\n"
           "its title when there are others.\n"
           "\n" +
           session::DeviceSwitchUsage() +
           "\n"
           "Demo mode, on an emulated board, with a window to plug, unplug and power-cycle it:\n" +
           demo::DemoSwitchesUsage() +
           "\n"
           "  --help              show this text\n"
           "  --version           show the program's version\n"
           "\n"
           "The diagnostic log goes to standard error when Qt's logging rules turn it on, e.g.\n"
           "QT_LOGGING_RULES='velmor8.*=true' (categories velmor8.session, velmor8.link,\n"
           "velmor8.stream, velmor8.firmware, velmor8.control, velmor8.platform; levels debug,\n"
           "info, warning).\n";
}

std::string VersionText() {
    return std::string("Velmor8 ") + core::kProgramVersion + "\n";
}

}  // namespace velmor8::ui
