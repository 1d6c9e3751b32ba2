#include "link/device_discovery.h"

namespace velmor8::link {

const char* const kNoPermissionText =
    "A Velmor8 board is plugged in, but this user is not allowed to open it.\n\n"
    "The udev rule that comes with the program (60-velmor8.rules) gives the user at the "
    "computer access: the velmor8 package installs it; after a build from source, copy it "
    "into /etc/udev/rules.d/ and run \"udevadm control --reload\". Then plug the board in "
    "again.";

std::string ConnectionLineText(bool connected, int chipType) {
    if (!connected)
        return kNoDeviceText;
    switch (chipType) {
        case core::kChipVmdA:
            return std::string(kConnectedPrefix) + "VMD-A";
        case core::kChipVmdB:
            return std::string(kConnectedPrefix) + "VMD-B";
        default:
            return std::string(kConnectedPrefix) + "detecting";
    }
}

}  // namespace velmor8::link
