// The program's command line. Without options it drives the boards attached to the computer;
// the demo switches run it on an emulated board instead.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmor8::ui {

enum class DemoBoard {
    VmdA,         // a board with a VMD-A DAC
    VmdB,         // a board with a VMD-B DAC
    Detecting,    // a VMD-A whose DAC ignores its first four probes
    OldFirmware,  // a board that still runs old firmware (idProduct 0x7211)
    None,         // an empty bus
};

struct CommandLine {
    std::optional<DemoBoard> simulate;         // demo mode, on this board
    std::filesystem::path captureDirectory{};  // empty: no capture
    std::filesystem::path traceFile{};         // empty: no trace
    bool help = false;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // empty when the arguments were understood
};

// The arguments after the program's name, with the toolkit's own options already removed.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments);
// True when the arguments ask for the help text; looked at before anything else starts.
bool AsksForHelp(std::span<const std::string> arguments);
std::string UsageText();

}  // namespace velmor8::ui
