// What the emulated board window says about the plugged board's bridge, so that a user can
// follow an upgrade: what the bridge runs, the identity it enumerated as, what its EEPROM
// holds, and whether only a power cycle boots that.
#pragma once

#include <string>

#include "sim/fx2_bridge.h"

namespace velmor8::demo {

struct BridgeDescription {
    std::string runs;      // e.g. "Board firmware 1.0", "Blank", "Our loader, running from RAM"
    std::string identity;  // idVendor/idProduct as the host sees them, e.g. "0908/7215"
    std::string eeprom;    // e.g. "0xC2 image for 0908/7215, 3912 bytes"
    // Empty, or why the board needs a power cycle; in the downloader's words.
    std::string powerCycleNote;
    // What the running board firmware reports as its version, e.g. "1.1 demo"; "-" when the
    // bridge runs no board firmware.
    std::string firmwareVersion = "-";
};

BridgeDescription DescribeBridge(const sim::Fx2Bridge& bridge);

}  // namespace velmor8::demo
