// The world a test or the demo mode sets up, in one value: which firmware the board runs, on
// which port, with which DAC and what it reports, e.g.
//   BoardOptions{.dac = DacKind::VmdB, .offsets = {3, -3, 0, 0, 0, 0, 0, 0}}
// is a VMD-B board with channel offsets +3 and -3 on a high-speed port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/dac_model.h"

namespace velmor8::sim {

enum class Firmware {
    Current,               // idProduct 0x7215 with the stream endpoint
    CurrentWithoutStream,  // idProduct 0x7215, command and reply endpoints only
    Old,                   // idProduct 0x7211; otherwise as Current
};

// The stream endpoint's max packet size follows the port: 512 bytes at high speed, 64 at
// full speed.
enum class PortSpeed { High, Full };

struct BoardOptions {
    Firmware firmware = Firmware::Current;
    PortSpeed port = PortSpeed::High;
    DacKind dac = DacKind::VmdA;
    // The DAC ignores everything until the Nth probe packet; 1 answers at once.
    int answerFromProbe = 1;
    // Half-decibel channel offsets, channel 1 first, as the board reports them.
    std::array<std::int8_t, 8> offsets{};
    // This DAC register reads back with every bit inverted, so the echo never matches.
    std::optional<std::uint8_t> echoFaultRegister = std::nullopt;
    // A firmware fault: the byte at this offset of every reply goes out with every bit
    // inverted, whatever it holds (a register's index as well as its value).
    std::optional<std::size_t> replyByteFault = std::nullopt;
    std::string productName = "Velmor8";
    // String descriptor 3.
    std::string versionText = "1.0";
    // String descriptor 4, which the device descriptor names as its serial number; empty: the
    // board has none (as the factory firmware).
    std::string serialNumber{};
    // Listed with its identifiers, but Open fails with AccessDenied.
    bool accessDenied = false;
    // Listed with its identifiers, but another program holds it: Open fails with HeldElsewhere.
    bool heldElsewhere = false;
    // A firmware fault: replies are cut to this many bytes; 0 means no reply ever comes.
    std::optional<std::size_t> replyLengthLimit = std::nullopt;
    // A fault: the reply endpoint halts at this read since the board was made (1 = the first)
    // and stalls it and every read after it until the next power-on. It happens once:
    // plugged in again, the board answers.
    std::optional<int> replyHaltsAtRead = std::nullopt;
};

}  // namespace velmor8::sim
