// What a user calls a board or bridge by: a name that stays the same while it stays in its USB
// port, whatever it enumerates as meanwhile.
#pragma once

#include <string>
#include <string_view>

#include "link/usb_backend.h"

namespace velmor8::link {

// The bus path as the Linux kernel writes it: the bus number, a dash, and the hub ports down
// to the device joined by dots ("1-4.2"). Empty for a place the bus did not tell.
std::string BusPathText(const DeviceLocation& location);

struct BoardName {
    std::string busPath;
    std::string serialNumber;  // empty where the device has none, or it was not read

    bool Empty() const { return busPath.empty() && serialNumber.empty(); }
    // A name the user gave: the bus path, or the serial number where there is one.
    bool Matches(std::string_view wanted) const;
    // "1-4.2", or "1-4.2 (serial 0042)".
    std::string Text() const;

    friend bool operator==(const BoardName&, const BoardName&) = default;
};

}  // namespace velmor8::link
