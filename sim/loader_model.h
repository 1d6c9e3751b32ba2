// What our RAM loader does once it runs on the bridge, modelled in C++: it keeps the
// enumeration it was loaded under, answers the standard requests with its own descriptors
// (0x04B4/0x1004, "Cypress", "EZ-USB"), and answers vendor request 0xA9 with reads and
// writes of the boot EEPROM. The loader splits each write at the part's page boundaries, as
// it must for a real part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/emulated_device.h"
#include "sim/i2c_eeprom.h"
#include "sim/usb_descriptors.h"

namespace velmor8::sim {

inline constexpr std::uint8_t kEepromRequest = 0xA9;
// Every byte of a read that no EEPROM acknowledged.
inline constexpr std::uint8_t kNoEepromByte = 0xCD;

class LoaderModel {
public:
    LoaderModel();

    // True when the loader took the transfer (and ended it).
    // eeprom is nullptr when the board has none. writeBudget, when set, is how many more
    // bytes reach the EEPROM before the cable comes out; it is counted down, and a write
    // that runs out of it ends with NoDevice after the bytes that made it.
    bool Answer(DeviceTransfer& transfer, I2cEeprom* eeprom,
                std::optional<std::size_t>& writeBudget) const;

private:
    void Write(DeviceTransfer& transfer, I2cEeprom* eeprom,
               std::optional<std::size_t>& writeBudget) const;
    static void Read(DeviceTransfer& transfer, const I2cEeprom* eeprom);

    StandardDescriptors m_descriptors;
};

}  // namespace velmor8::sim
