// The devices on the bus by their names, and the devices a name that the user gave stands
// for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/board_name.h"
#include "link/usb_device.h"

namespace velmor8::session {

struct AttachedDevice {
    int index = 0;         // in the bus's order at the count
    link::BoardName name;  // the bus path; the serial number only where it was read
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;

    // Runs current board firmware: a board the board commands can use.
    bool IsBoard() const;
};

// Every device the bus lists now (counted anew, as GetDeviceCount does), in its order; nothing
// is opened and nothing is sent.
std::vector<AttachedDevice> ListAttached(link::CUsbDevice& device);

// The devices of the list that a name stands for: the one at that bus path, or, when none is
// there, those of ours whose serial number it is. Finding those opens each device of ours with
// this CUsbDevice and asks it (a transfer for each device that has a serial number), and
// leaves it closed; one that cannot be opened is passed over.
std::vector<AttachedDevice> DevicesNamed(link::CUsbDevice& device,
                                         const std::vector<AttachedDevice>& attached,
                                         std::string_view name);

// The devices' names for a message: "1-1", "1-1 and 1-2", "1-1, 1-2 and 1-3".
std::string NameList(const std::vector<AttachedDevice>& devices);

}  // namespace velmor8::session
