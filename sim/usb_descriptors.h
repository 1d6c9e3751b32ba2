// The standard USB descriptors that device models answer on endpoint 0, and the host's
// reading of string descriptors. Kept apart from any one model because every identity the
// bridge can take (board firmware, blank chip, loader) answers the same requests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/usb_backend.h"

namespace velmor8::sim {

inline constexpr std::size_t kProductStringOffset = 15;  // iProduct in the device descriptor
inline constexpr std::size_t kSerialStringOffset = 16;   // iSerialNumber

struct DeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t deviceRelease = 0;  // bcdDevice
    std::uint8_t manufacturerString = 0;
    std::uint8_t productString = 0;
    std::uint8_t serialString = 0;
};

// USB 2.00, vendor-specific class, 64-byte endpoint 0, one configuration; fields
// little-endian as on the wire.
link::DeviceDescriptorBytes BuildDeviceDescriptor(const DeviceIdentity& identity);

// The one configuration every model has, as a host reads it whole: configuration 1, bus
// powered at 100 mA, with interface 0 (alternate setting 0, vendor-specific class) carrying
// these endpoints in this order. Interrupt endpoints are polled every (micro)frame.
std::vector<std::uint8_t> BuildConfigurationDescriptor(
    std::span<const link::EndpointDescriptor> endpoints);

// The text as UTF-16LE after the length and type bytes; each byte of the text is one
// character (ASCII and Latin-1), and text past 126 characters is cut off.
std::vector<std::uint8_t> BuildStringDescriptor(std::string_view text);

// The host's side: the characters of a string descriptor that really arrived (never past
// its length byte or the bytes received), with characters beyond ASCII as '?'.
std::string DecodeStringDescriptor(std::span<const std::uint8_t> descriptor);

link::SetupPacket GetStringDescriptorRequest(std::uint8_t index, std::uint16_t language,
                                             std::size_t length);

// A device's descriptors and its answer to GET_DESCRIPTOR for them. String 0, the language
// list (US English), is always there; the language asked for is not checked, because
// programs ask for some strings with language 0.
class StandardDescriptors {
public:
    StandardDescriptors(const link::DeviceDescriptorBytes& device,
                        const std::map<std::uint8_t, std::string>& strings);

    const link::DeviceDescriptorBytes& Device() const { return m_device; }
    // The whole descriptor a standard device-to-host GET_DESCRIPTOR asks for (the caller
    // cuts it to wLength); nothing for any other request, which the device stalls.
    std::optional<std::span<const std::uint8_t>> Answer(const link::SetupPacket& setup) const;

private:
    link::DeviceDescriptorBytes m_device;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_strings;
};

}  // namespace velmor8::sim
