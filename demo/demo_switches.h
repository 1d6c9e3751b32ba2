// The demo switches that every program of ours takes: --simulate[=BOARD] puts it on an
// emulated USB bus with that board plugged in, --capture=DIR and --trace=FILE record what
// the board plays and every transfer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmor8::demo {

enum class DemoBoard {
    VmdA,         // a board with a VMD-A DAC
    VmdB,         // a board with a VMD-B DAC
    Detecting,    // a VMD-A whose DAC ignores its first four probes
    OldFirmware,  // a board that still runs old firmware (idProduct 0x7211)
    Blank,        // a VMD-A board whose bridge has an empty EEPROM (0x04B4/0x8613)
    None,         // an empty bus
};

struct DemoSwitches {
    std::optional<DemoBoard> simulate;         // demo mode, on this board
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
