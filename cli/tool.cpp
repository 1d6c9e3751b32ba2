#include "cli/tool.h"

#include <array>
#include <iostream>
#include <memory>
#include <utility>

#include "cli/commands.h"
#include "core/program_names.h"
#include "core/version.h"
#include "demo/demo_world.h"
#include "link/libusb_backend.h"
#include "platform/terminal.h"

namespace velmor8::cli {
namespace {

constexpr std::array<std::pair<std::string_view, Outcome (*)(CommandContext&)>, 11> kCommands{{
    {"list", RunList},
    {"show", RunShow},
    {"set", RunSet},
    {"volume", RunVolume},
    {"mute", RunMute},
    {"preset", RunPreset},
    {"tone", RunTone},
    {"play", RunPlay},
    {"load", RunLoad},
    {"save", RunSave},
    {"firmware", RunFirmware},
}};

using CommandFunction = Outcome (*)(CommandContext&);

CommandFunction CommandNamed(std::string_view name) {
    for (const auto& [commandName, run] : kCommands) {
        if (commandName == name)
            return run;
    }
    return nullptr;
}

Outcome UnknownCommand(Console& console, const std::string& name) {
    return WrongCommandLine(console, "unknown command \"" + name + "\"");
}

}  // namespace

Outcome WrongCommandLine(Console& console, const std::string& reason) {
    console.Tell(reason);
    console.Note(ShortUsageText());
    return Outcome{ExitStatus::WrongCommandLine};
}

ExitStatus RunCommand(const Invocation& invocation, link::UsbBackend& usb, core::TimeSource& time,
                      Console& console) {
    ConsoleMessages messages(console);
    ToolSession board(usb, time, messages, invocation.device);
    CommandContext context{board, time, console, messages, invocation.arguments};
    const CommandFunction run = CommandNamed(invocation.command);
    const Outcome outcome = run ? run(context) : UnknownCommand(console, invocation.command);
    console.Finish(invocation.command, outcome);
    return outcome.status;
}

int RunVelmor8ctl(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedInvocation parsed = ParseInvocation(arguments);
    const Invocation& invocation = parsed.invocation;
    Console console(std::cout, std::cerr, std::cin, invocation.json,
                    platform::StandardOutputIsTerminal());
    if (!parsed.error.empty()) {
        const Outcome outcome = WrongCommandLine(console, parsed.error);
        console.Finish(invocation.command, outcome);
        return static_cast<int>(outcome.status);
    }
    if (invocation.help) {
        std::cout << UsageText();
        return 0;
    }
    if (invocation.version) {
        std::cout << core::kToolExecutableName << " " << core::kProgramVersion << "\n";
        return 0;
    }
    if (!CommandNamed(invocation.command)) {
        const Outcome outcome = UnknownCommand(console, invocation.command);
        console.Finish(invocation.command, outcome);
        return static_cast<int>(outcome.status);
    }

    std::unique_ptr<demo::DemoWorld> world;
    std::unique_ptr<link::LibusbBackend> boards;
    if (invocation.demo.simulate) {
        std::string error;
        world = demo::OpenDemoWorld(invocation.demo, error);
        if (!world) {
            const Outcome outcome{ExitStatus::Failed};
            console.Tell(error);
            console.Finish(invocation.command, outcome);
            return static_cast<int>(outcome.status);
        }
    } else {
        boards = std::make_unique<link::LibusbBackend>();
    }
    core::SystemTimeSource time;
    link::UsbBackend& usb = world ? world->Bus() : static_cast<link::UsbBackend&>(*boards);
    return static_cast<int>(RunCommand(invocation, usb, time, console));
}

}  // namespace velmor8::cli
