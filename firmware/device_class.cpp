#include "firmware/device_class.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/usb_identities.h"

namespace velmor8::firmware {
namespace {

constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint16_t kVersionStringDescriptor = 0x0303;  // string type, index 3
constexpr std::size_t kLongestDescriptor = 255;

void AppendUtf8(std::string& text, unsigned unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        text += '?';  // half of a pair that this column does not join
    } else if (unit < 0x80) {
        text += static_cast<char>(unit);
    } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | unit >> 6);
        text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | unit >> 12);
        text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// One GET_DESCRIPTOR for the version string with this wLength; the bytes that arrived.
std::span<const std::uint8_t> RequestVersion(link::CUsbControlEndpoint& control,
                                             std::array<std::uint8_t, kLongestDescriptor>& buffer,
                                             std::size_t length) {
    control.Target = link::CUsbControlEndpoint::Recipient::Device;
    control.ReqType = link::CUsbControlEndpoint::RequestType::Standard;
    control.Dir = link::CUsbControlEndpoint::Direction::FromDevice;
    control.ReqCode = kGetDescriptor;
    control.Value = kVersionStringDescriptor;
    control.Index = 0;
    long moved = static_cast<long>(length);
    control.Transfer(buffer.data(), moved);
    return std::span<const std::uint8_t>(buffer).first(
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(moved, 0L)), 0, length));
}

}  // namespace

DeviceClass ClassifyDevice(std::uint16_t vendorId, std::uint16_t productId) {
    if (vendorId == link::kBridgeVendorId && productId == link::kBlankBridgeProductId)
        return DeviceClass::Blank;
    if (vendorId == link::kBridgeVendorId && productId == link::kLoaderProductId)
        return DeviceClass::NeedPowerCycle;
    if (vendorId == link::kBoardVendorId && productId == link::kCurrentFirmwareProductId)
        return DeviceClass::RunningBoard;
    if (vendorId == link::kBoardVendorId && productId == link::kOldFirmwareProductId)
        return DeviceClass::OldBoard;
    return DeviceClass::OtherProduct;
}

std::string UsbIdText(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
}

const char* StatusText(DeviceClass deviceClass) {
    switch (deviceClass) {
        case DeviceClass::Blank:
            return "Blank";
        case DeviceClass::NeedPowerCycle:
            return "Need power cycle";
        case DeviceClass::RunningBoard:
            return "Running velmor8";
        case DeviceClass::OldBoard:
            return "Old velmor8";
        case DeviceClass::OtherProduct:
            break;
    }
    return "Other product";
}

std::string DecodeVersionDescriptor(std::span<const std::uint8_t> received) {
    if (received.size() < 2)
        return kUnknownVersionText;
    const std::size_t usable =
        std::min({received.size(), std::size_t{received[0]}, kLongestDescriptor});
    if (usable <= 2)
        return kUnknownVersionText;
    std::string text;
    for (std::size_t i = 2; i + 1 < usable; i += 2)
        AppendUtf8(text, received[i] | received[i + 1] << 8);
    return text.empty() ? kUnknownVersionText : text;
}

std::string ReadFirmwareVersion(link::CUsbDevice& device) {
    link::CUsbControlEndpoint* control = device.ControlEndpoint();
    if (!control)
        return kUnknownVersionText;
    std::array<std::uint8_t, kLongestDescriptor> buffer{};
    const std::span<const std::uint8_t> head = RequestVersion(*control, buffer, 2);
    if (head.size() < 2 || head[0] <= 2)
        return kUnknownVersionText;
    return DecodeVersionDescriptor(RequestVersion(*control, buffer, head[0]));
}

DeviceDescription DescribeOpenDevice(link::CUsbDevice& device) {
    DeviceDescription description;
    description.name = device.GetDeviceName();
    description.vendorId = device.VendorId();
    description.productId = device.ProductId();
    description.deviceClass = ClassifyDevice(description.vendorId, description.productId);
    description.version = description.deviceClass == DeviceClass::RunningBoard
                              ? ReadFirmwareVersion(device)
                              : kNoVersionText;
    return description;
}

}  // namespace velmor8::firmware
