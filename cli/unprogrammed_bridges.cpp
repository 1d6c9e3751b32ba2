#include "cli/unprogrammed_bridges.h"

#include "firmware/device_class.h"
#include "link/board_name.h"

namespace velmor8::cli {

std::optional<std::string> UnprogrammedBridgeText(link::CUsbDevice& device,
                                                  const std::string& busPath) {
    const int count = device.GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        if (!busPath.empty() &&
            link::BusPathText(device.Backend().Listed(index).location) != busPath)
            continue;
        if (!device.Open(index))
            continue;
        const std::uint16_t vendor = device.VendorId();
        const std::uint16_t product = device.ProductId();
        device.Close();
        const std::string ids = firmware::UsbIdText(vendor) + ":" + firmware::UsbIdText(product);
        switch (firmware::ClassifyDevice(vendor, product)) {
            case firmware::DeviceClass::Blank:
                return "a blank bridge is attached (" + ids +
                       ", no firmware in its EEPROM), not a running Velmor8 board: "
                       "velmor8ctl firmware FILE programs it, then power-cycle the board";
            case firmware::DeviceClass::NeedPowerCycle:
                return "the attached bridge (" + ids +
                       ") runs our loader, as a firmware upgrade leaves it: power-cycle the "
                       "board to start its firmware";
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace velmor8::cli
