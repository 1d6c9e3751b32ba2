#include "ui/command_line.h"

#include <array>
#include <utility>

namespace velmor8::ui {
namespace {

constexpr std::string_view kSimulate = "--simulate";
constexpr std::string_view kCapture = "--capture=";
constexpr std::string_view kTrace = "--trace=";

constexpr std::array<std::pair<std::string_view, DemoBoard>, 5> kBoardNames{{
    {"vmd-a", DemoBoard::VmdA},
    {"vmd-b", DemoBoard::VmdB},
    {"detecting", DemoBoard::Detecting},
    {"old-firmware", DemoBoard::OldFirmware},
    {"none", DemoBoard::None},
}};

std::optional<DemoBoard> BoardNamed(std::string_view name) {
    for (const auto& [boardName, board] : kBoardNames) {
        if (boardName == name)
            return board;
    }
    return std::nullopt;
}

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
        const std::string_view text = argument;
        if (IsHelp(text)) {
            options.help = true;
        } else if (text == kSimulate) {
            options.simulate = DemoBoard::VmdA;
        } else if (text.starts_with(kSimulate) && text[kSimulate.size()] == '=') {
            const std::string_view name = text.substr(kSimulate.size() + 1);
            options.simulate = BoardNamed(name);
            if (!options.simulate) {
                parsed.error = "unknown board \"" + std::string(name) +
                               "\" for --simulate: choose vmd-a, vmd-b, detecting, "
                               "old-firmware or none";
                return parsed;
            }
        } else if (text.starts_with(kCapture) && text.size() > kCapture.size()) {
            options.captureDirectory = std::string(text.substr(kCapture.size()));
        } else if (text.starts_with(kTrace) && text.size() > kTrace.size()) {
            options.traceFile = std::string(text.substr(kTrace.size()));
        } else {
            parsed.error = "unknown option \"" + argument + "\"";
            return parsed;
        }
    }
    if (!options.simulate && (!options.captureDirectory.empty() || !options.traceFile.empty())) {
        parsed.error = "--capture and --trace work only together with --simulate";
    }
    return parsed;
}

std::string UsageText() {
    return "Usage: Velmor8 [--simulate[=BOARD] [--capture=DIR] [--trace=FILE]]\n"
           "\n"
           "Controls a Velmor8 eight-channel DAC evaluation board over USB. Without options\n"
           "the program works with the boards plugged into this computer.\n"
           "\n"
           "Demo mode, on an emulated board, with a window to plug, unplug and power-cycle it:\n"
           "  --simulate[=BOARD]  run on an emulated USB bus with this board on it:\n"
           "                        vmd-a         a board with a VMD-A DAC (the default)\n"
           "                        vmd-b         a board with a VMD-B DAC\n"
           "                        detecting     a VMD-A whose DAC answers from its fifth "
           "probe on\n"
           "                        old-firmware  a board that still runs old firmware\n"
           "                        none          nothing plugged in\n"
           "  --capture=DIR       write what the board plays, one file per stream, as\n"
           "                      DIR/stream-001.wav, stream-002.wav, ... (eight channels,\n"
           "                      32-bit, at the stream's sample rate)\n"
           "  --trace=FILE        write every USB transfer to FILE, one JSON object a line\n"
           "  --help              show this text\n";
}

}  // namespace velmor8::ui
