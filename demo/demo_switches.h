// The demo switches that every program of ours takes: --simulate[=BOARD[,BOARD...]] puts it on
// an emulated USB bus with those boards plugged in, each in a port of its own, --capture=DIR
// and --trace=FILE record what the boards play and every transfer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor8::demo {

enum class DemoBoard {
    VmdA,         // a board with a VMD-A DAC
    VmdB,         // a board with a VMD-B DAC
    Detecting,    // a VMD-A whose DAC ignores its first four probes
    OldFirmware,  // a board that still runs old firmware (idProduct 0x7211)
    Blank,        // a VMD-A board whose bridge has an empty EEPROM (0x04B4/0x8613)
    None,         // an empty bus
};

// A bench has room for this many boards.
inline constexpr std::size_t kMostDemoBoards = 8;

struct DemoSwitches {
    // Demo mode, on these boards in ports 1, 2, ... of the root hub, in this order; empty for
    // an empty bus. The same kind may come more than once: boards of their own.
    std::optional<std::vector<DemoBoard>> simulate;
    std::filesystem::path captureDirectory{};  // empty: no capture
    std::filesystem::path traceFile{};         // empty: no trace
};

enum class SwitchTaken {
    No,     // not a demo switch: the program's own parser goes on with it
    Yes,    // understood and stored
    Wrong,  // a demo switch with a bad value; the error says what is wrong
};

SwitchTaken TakeDemoSwitch(std::string_view argument, DemoSwitches& switches, std::string& error);
// Empty when the switches go together; otherwise what is wrong with them.
std::string CheckDemoSwitches(const DemoSwitches& switches);
// The lines of a usage text that describe the demo switches.
std::string DemoSwitchesUsage();

}  // namespace velmor8::demo
