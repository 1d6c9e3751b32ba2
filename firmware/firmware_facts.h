// What a firmware file tells about itself before it is written, so that the user sees what
// the bridge will become: the USB identity its header boots the bridge as, and the version
// the firmware will report. The version is string descriptor 3 of the firmware's string
// table, which bridge firmware keeps as one run of descriptors after the language list
// (04 03 09 04) inside one of the image's load records, each found from the length of the
// one before, as the firmware itself looks them up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/usb_identities.h"

namespace velmor8::firmware {

struct FirmwareFacts {
    link::UsbIdentity bootsAs;
    // Nothing when the file holds no such table, or one cut short.
    std::optional<std::string> version;
};

// The facts of an accepted file (a boot-EEPROM image starting with 0xC2).
FirmwareFacts ReadFirmwareFacts(std::span<const std::uint8_t> image);

}  // namespace velmor8::firmware
