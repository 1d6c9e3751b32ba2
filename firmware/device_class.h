// What the downloader makes of an attached device: its class by USB identifiers, the status
// text for it, and the firmware version a running board reports.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/usb_device.h"

namespace velmor8::firmware {

enum class DeviceClass { Blank, NeedPowerCycle, RunningBoard, OldBoard, OtherProduct };

DeviceClass ClassifyDevice(std::uint16_t vendorId, std::uint16_t productId);
// A USB identifier as the device list shows it: four hexadecimal digits, "0908".
std::string UsbIdText(std::uint16_t id);
const char* StatusText(DeviceClass deviceClass);
// Every class but "Other product" is programmed without "Overwrite other products".
constexpr bool ProgrammedWithoutOverwrite(DeviceClass deviceClass) {
    return deviceClass != DeviceClass::OtherProduct;
}

inline constexpr const char* kNoVersionText = "N/A";
inline constexpr const char* kUnknownVersionText = "Unknown";

// The text of a version string descriptor, from the bytes that really arrived: at most
// 255, an even count from offset 2, never past the descriptor's own length byte. A
// device's length byte is not trusted further than that; nothing to decode is "Unknown".
std::string DecodeVersionDescriptor(std::span<const std::uint8_t> received);

// Asks the open device for string descriptor 3, first its length, then the whole of it.
std::string ReadFirmwareVersion(link::CUsbDevice& device);

// What an open device tells about itself: its name, identifiers and class, and the
// firmware version string of a running board (kNoVersionText for every other class).
struct DeviceDescription {
    std::string name;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    DeviceClass deviceClass = DeviceClass::OtherProduct;
    std::string version;
};
DeviceDescription DescribeOpenDevice(link::CUsbDevice& device);

}  // namespace velmor8::firmware
