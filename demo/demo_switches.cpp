#include "demo/demo_switches.h"

#include <algorithm>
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

// The boards of a list such as "vmd-a,vmd-b"; "none" stands alone, for an empty bus.
std::optional<std::vector<DemoBoard>> BoardsNamed(std::string_view list, std::string& error) {
    std::vector<DemoBoard> boards;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        const std::optional<DemoBoard> board = BoardNamed(name);
        if (!board) {
            error = "unknown board \"" + std::string(name) +
                    "\" for --simulate: choose vmd-a, vmd-b, detecting, old-firmware, blank or "
                    "none, or a list of them such as vmd-a,vmd-b";
            return std::nullopt;
        }
        boards.push_back(*board);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    if (boards == std::vector{DemoBoard::None})
        return std::vector<DemoBoard>{};
    if (std::ranges::find(boards, DemoBoard::None) != boards.end()) {
        error = "--simulate: none is an empty bus, and goes with no other board";
        return std::nullopt;
    }
    if (boards.size() > kMostDemoBoards) {
        error = "--simulate: at most " + std::to_string(kMostDemoBoards) + " boards";
        return std::nullopt;
    }
    return boards;
}

}  // namespace

SwitchTaken TakeDemoSwitch(std::string_view argument, DemoSwitches& switches, std::string& error) {
    if (argument == kSimulate) {
        switches.simulate = std::vector{DemoBoard::VmdA};
        return SwitchTaken::Yes;
    }
    if (argument.starts_with(kSimulate) && argument[kSimulate.size()] == '=') {
        switches.simulate = BoardsNamed(argument.substr(kSimulate.size() + 1), error);
        return switches.simulate ? SwitchTaken::Yes : SwitchTaken::Wrong;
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
    return "  --simulate[=BOARD[,BOARD...]]\n"
           "                      run on an emulated USB bus with this board on it, or these\n"
           "                      boards, each in a port of its own (1-1, 1-2, ...):\n"
           "                        vmd-a         a board with a VMD-A DAC (the default)\n"
           "                        vmd-b         a board with a VMD-B DAC\n"
           "                        detecting     a VMD-A whose DAC answers from its fifth "
           "probe on\n"
           "                        old-firmware  a board that still runs old firmware\n"
           "                        blank         a board whose bridge has an empty EEPROM\n"
           "                        none          nothing plugged in\n"
           "  --capture=DIR       write what the boards play, one file per stream, as\n"
           "                      DIR/stream-001.wav, stream-002.wav, ... (eight channels,\n"
           "                      32-bit, at the stream's sample rate)\n"
           "  --trace=FILE        write every USB transfer to FILE, one JSON object a line\n";
}

}  // namespace velmor8::demo
