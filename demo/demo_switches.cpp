#include "demo/demo_switches.h"

#include <array>
#include <utility>

namespace velmor8::demo {
namespace {

constexpr std::string_view kSimulate = "--simulate";
constexpr std::string_view kCapture = "--capture=";
constexpr std::string_view kTrace = "--trace=";

constexpr std::array<std::pair<std::string_view, DemoBoard>, 6> kBoardNames{{
    {"vmd-a", DemoBoard::VmdA},
    {"vmd-b", DemoBoard::VmdB},
    {"detecting", DemoBoard::Detecting},
    {"old-firmware", DemoBoard::OldFirmware},
    {"blank", DemoBoard::Blank},
    {"none", DemoBoard::None},
}};

std::optional<DemoBoard> BoardNamed(std::string_view name) {
    for (const auto& [boardName, board] : kBoardNames) {
        if (boardName == name)
            return board;
    }
    return std::nullopt;
}

}  // namespace

SwitchTaken TakeDemoSwitch(std::string_view argument, DemoSwitches& switches, std::string& error) {
    if (argument == kSimulate) {
        switches.simulate = DemoBoard::VmdA;
        return SwitchTaken::Yes;
    }
    if (argument.starts_with(kSimulate) && argument[kSimulate.size()] == '=') {
        const std::string_view name = argument.substr(kSimulate.size() + 1);
        switches.simulate = BoardNamed(name);
        if (switches.simulate)
            return SwitchTaken::Yes;
        error = "unknown board \"" + std::string(name) +
                "\" for --simulate: choose vmd-a, vmd-b, detecting, old-firmware, blank or none";
        return SwitchTaken::Wrong;
    }
    if (argument.starts_with(kCapture) && argument.size() > kCapture.size()) {
        switches.captureDirectory = std::string(argument.substr(kCapture.size()));
        return SwitchTaken::Yes;
    }
    if (argument.starts_with(kTrace) && argument.size() > kTrace.size()) {
        switches.traceFile = std::string(argument.substr(kTrace.size()));
        return SwitchTaken::Yes;
    }
    return SwitchTaken::No;
}

std::string CheckDemoSwitches(const DemoSwitches& switches) {
    if (!switches.simulate && (!switches.captureDirectory.empty() || !switches.traceFile.empty()))
        return "--capture and --trace work only together with --simulate";
    return {};
}

std::string DemoSwitchesUsage() {
    return "  --simulate[=BOARD]  run on an emulated USB bus with this board on it:\n"
           "                        vmd-a         a board with a VMD-A DAC (the default)\n"
           "                        vmd-b         a board with a VMD-B DAC\n"
           "                        detecting     a VMD-A whose DAC answers from its fifth "
           "probe on\n"
           "                        old-firmware  a board that still runs old firmware\n"
           "                        blank         a board whose bridge has an empty EEPROM\n"
           "                        none          nothing plugged in\n"
           "  --capture=DIR       write what the board plays, one file per stream, as\n"
           "                      DIR/stream-001.wav, stream-002.wav, ... (eight channels,\n"
           "                      32-bit, at the stream's sample rate)\n"
           "  --trace=FILE        write every USB transfer to FILE, one JSON object a line\n";
}

}  // namespace velmor8::demo
