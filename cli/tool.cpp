#include "cli/tool.h"

#include <array>
#include <iostream>
#include <memory>
#include <utility>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "core/program_names.h"
#include "core/version.h"
#include "demo/demo_world.h"
#include "diag/text_sink.h"
#include "link/libusb_backend.h"
#include "platform/signal_exit.h"
#include "platform/terminal.h"

namespace velmor8::cli {
namespace {

struct Command {
    std::string_view name;
    Outcome (*run)(CommandContext&);
    // The command reads its own options; the others take operands only, and an option given
    // to them is a wrong command line.
    bool ownOptions = false;
};

constexpr std::array<Command, 11> kCommands{{
    {"list", RunList},
    {"show", RunShow},
    {"set", RunSet},
    {"volume", RunVolume},
    {"mute", RunMute},
    {"preset", RunPreset},
    {"tone", RunTone, true},
    {"play", RunPlay, true},
    {"load", RunLoad},
    {"save", RunSave},
    {"firmware", RunFirmware, true},
}};

// The command that asks for the help text, which needs no board.
constexpr std::string_view kHelpCommand = "help";

const Command* CommandNamed(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

Outcome UnknownCommand(Console& console, const std::string& name) {
    return WrongCommandLine(console, "unknown command \"" + name + "\"");
}

// An outcome that ends the program before any command ran, as that command's document.
int EndEarly(Console& console, const std::string& command, const Outcome& outcome) {
    console.Finish(command, outcome);
    return static_cast<int>(outcome.status);
}

// "velmor8ctl help [COMMAND]" and "velmor8ctl [COMMAND] --help".
int ShowHelp(Console& console, const Invocation& invocation) {
    std::string topic = invocation.command == kHelpCommand ? "" : invocation.command;
    if (invocation.command == kHelpCommand) {
        std::vector<std::string> operands;
        for (const std::string& argument : invocation.arguments) {
            if (argument != kEndOfOptions)
                operands.push_back(argument);
        }
        if (operands.size() > 1)
            return EndEarly(console, invocation.command,
                            WrongCommandLine(console, "help takes at most one command"));
        if (!operands.empty())
            topic = operands[0];
    }
    if (topic.empty()) {
        std::cout << UsageText();
        return 0;
    }
    if (const std::optional<std::string> text = CommandUsageText(topic)) {
        std::cout << *text;
        return 0;
    }
    return EndEarly(console, invocation.command, UnknownCommand(console, topic));
}

// The command on the bus the invocation asks for: the demo world or the boards attached, both
// gone again when this returns.
Outcome RunOnBus(const Invocation& invocation, Console& console) {
    std::unique_ptr<demo::DemoWorld> world;
    std::unique_ptr<link::LibusbBackend> boards;
    if (invocation.demo.simulate) {
        std::string error;
        world = demo::OpenDemoWorld(invocation.demo, error);
        if (!world) {
            const Outcome outcome{ExitStatus::Failed};
            console.Tell(error);
            console.Finish(invocation.command, outcome);
            return outcome;
        }
    } else {
        boards = std::make_unique<link::LibusbBackend>();
    }
    core::SystemTimeSource time;
    link::UsbBackend& usb = world ? world->Bus() : static_cast<link::UsbBackend&>(*boards);
    return RunCommand(invocation, usb, time, console);
}
// The diagnostic log on standard error for as long as the run lasts, as -v asks.
class VerboseLog {
public:
    explicit VerboseLog(int verbosity) {
        if (verbosity <= 0)
            return;
        diag::SetSink(&m_sink);
        diag::EnableFrom(verbosity > 1 ? diag::Level::Debug : diag::Level::Info);
    }
    ~VerboseLog() {
        diag::DisableAll();
        diag::SetSink(nullptr);
    }
    VerboseLog(const VerboseLog&) = delete;
    VerboseLog& operator=(const VerboseLog&) = delete;

private:
    diag::TextSink m_sink{std::cerr};
};

}  // namespace

Outcome WrongCommandLine(Console& console, const std::string& reason) {
    console.Tell(reason);
    console.Note(ShortUsageText());
    return Outcome{ExitStatus::WrongCommandLine};
}

Outcome RunCommand(const Invocation& invocation, link::UsbBackend& usb, core::TimeSource& time,
                   Console& console) {
    ConsoleMessages messages(console);
    ToolSession board(usb, time, messages, invocation.device);
    const Command* command = CommandNamed(invocation.command);
    Outcome outcome;
    if (!command) {
        outcome = UnknownCommand(console, invocation.command);
    } else if (command->ownOptions) {
        CommandContext context{board, time, console, messages, invocation.arguments};
        outcome = command->run(context);
    } else {
        const CommandOptions operands = ParseCommandOptions(invocation.arguments, {}, {});
        CommandContext context{board, time, console, messages, operands.others};
        outcome = operands.error.empty() ? command->run(context)
                                         : WrongCommandLine(console, operands.error);
    }
    console.Finish(invocation.command, outcome);
    return outcome;
}

int RunVelmor8ctl(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedInvocation parsed = ParseInvocation(arguments);
    const Invocation& invocation = parsed.invocation;
    Console console(std::cout, std::cerr, std::cin, invocation.json,
                    platform::StandardOutputIsTerminal());
    const VerboseLog log(invocation.verbosity);
    if (!parsed.error.empty())
        return EndEarly(console, invocation.command, WrongCommandLine(console, parsed.error));
    if (invocation.help || invocation.command == kHelpCommand)
        return ShowHelp(console, invocation);
    if (invocation.version) {
        std::cout << core::kToolExecutableName << " " << core::kProgramVersion << "\n";
        return 0;
    }
    if (!CommandNamed(invocation.command))
        return EndEarly(console, invocation.command, UnknownCommand(console, invocation.command));

    const Outcome outcome = RunOnBus(invocation, console);
    // The stream has closed and the bus is gone: nothing is left to close but the process.
    if (outcome.signal != 0)
        platform::EndBySignal(outcome.signal);
    return static_cast<int>(outcome.status);
}

}  // namespace velmor8::cli
