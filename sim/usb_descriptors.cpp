/*
 * Builds USB descriptors byte by byte, answers requests for the device and string descriptors, and
 * covers the host's side with a request builder and a string decoder. StandardDescriptors encodes
 * its strings once, in the constructor, and afterwards only looks them up. Low and High split each
 * 16-bit field, so the bytes come out little-endian on any machine. Configuration descriptors are
 * built here but not stored in StandardDescriptors, so Answer returns nothing for them.
 */
#include "sim/usb_descriptors.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kStandardDeviceToHost = 0x80;  // standard request, device recipient
constexpr std::uint8_t kDeviceDescriptorType = 1;
constexpr std::uint8_t kConfigurationDescriptorType = 2;
constexpr std::uint8_t kStringDescriptorType = 3;
constexpr std::uint8_t kInterfaceDescriptorType = 4;
constexpr std::uint8_t kEndpointDescriptorType = 5;
constexpr std::uint8_t kVendorSpecificClass = 0xFF;
// The length byte counts itself and the type byte and cannot exceed 255: (255 - 2) / 2 gives 126
// characters, a descriptor of 254 bytes.
constexpr std::size_t kMaxStringCharacters = (255 - 2) / 2;

constexpr std::uint8_t Low(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
constexpr std::uint8_t High(std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// The position of each value is its meaning, so none may be added, dropped or moved. The product
// string's index must stay at offset 15, where kProductStringOffset expects it. A vendorId of
// 0x1234 goes out as 34 12.
link::DeviceDescriptorBytes BuildDeviceDescriptor(const DeviceIdentity& identity) {
    return {18,
            kDeviceDescriptorType,
            0x00,  // bcdUSB 2.00
            0x02,
            0xFF,  // class, subclass, protocol: vendor-specific
            0xFF,
            0xFF,
            64,  // bMaxPacketSize0
            Low(identity.vendorId),
            High(identity.vendorId),
            Low(identity.productId),
            High(identity.productId),
            Low(identity.deviceRelease),
            High(identity.deviceRelease),
            identity.manufacturerString,
            identity.productString,
            identity.serialString,
            1};  // bNumConfigurations
}

// The result is 9 bytes of configuration, 9 of interface and 7 for each endpoint. Two endpoints
// make 32 bytes, so wTotalLength becomes 20 00 in hex.
std::vector<std::uint8_t> BuildConfigurationDescriptor(
    std::span<const link::EndpointDescriptor> endpoints) {
    std::vector<std::uint8_t> descriptor{9,    kConfigurationDescriptorType,
                                         0,    0,  // wTotalLength, filled in below
                                         1,        // bNumInterfaces
                                         1,        // bConfigurationValue
                                         0,        // iConfiguration
                                         0x80,     // bus powered
                                         50};      // 100 mA in units of 2 mA
    const std::initializer_list<std::uint8_t> interface {
        9, kInterfaceDescriptorType, 0, 0, static_cast<std::uint8_t>(endpoints.size()),
            kVendorSpecificClass, kVendorSpecificClass, kVendorSpecificClass, 0
    };
    descriptor.insert(descriptor.end(), interface);
    for (const link::EndpointDescriptor& endpoint : endpoints) {
        const bool interrupt = endpoint.type == link::EndpointType::Interrupt;
        // The endpoint type is cast straight to the attributes byte, so the values of
        // link::EndpointType must be the codes used on the wire. The last byte is the polling
        // interval: 1 for interrupt endpoints, 0 for the others.
        const std::initializer_list<std::uint8_t> bytes{
            7,
            kEndpointDescriptorType,
            endpoint.address,
            static_cast<std::uint8_t>(endpoint.type),
            Low(endpoint.maxPacketSize),
            High(endpoint.maxPacketSize),
            static_cast<std::uint8_t>(interrupt ? 1 : 0)};
        descriptor.insert(descriptor.end(), bytes);
    }
    // The total covers the endpoints too, so it can be set only after the loop has added them.
    descriptor[2] = Low(static_cast<std::uint16_t>(descriptor.size()));
    descriptor[3] = High(static_cast<std::uint16_t>(descriptor.size()));
    return descriptor;
}

// Each character takes two bytes, its own value and a zero high byte: "AB" gives 06 03 41 00 42
// 00.
std::vector<std::uint8_t> BuildStringDescriptor(std::string_view text) {
    const std::size_t characters = std::min(text.size(), kMaxStringCharacters);
    std::vector<std::uint8_t> descriptor{static_cast<std::uint8_t>(2 + 2 * characters),
                                         kStringDescriptorType};
    for (std::size_t i = 0; i < characters; ++i) {
        descriptor.push_back(static_cast<std::uint8_t>(text[i]));
        descriptor.push_back(0);
    }
    return descriptor;
}

std::string DecodeStringDescriptor(std::span<const std::uint8_t> descriptor) {
    // Without both header bytes there is no text, and an empty span has no length byte to read.
    if (descriptor.size() < 2)
        return "";
    // The smaller of the two lengths wins, so neither a short transfer nor a length byte larger
    // than the data leads past the end.
    const std::size_t end = std::min<std::size_t>(descriptor.size(), descriptor[0]);
    std::string text;
    // Testing i + 1 leaves out a character of which only half arrived: with 5 bytes received and a
    // length byte of 6, one character is decoded.
    for (std::size_t i = 2; i + 1 < end; i += 2) {
        const unsigned unit = descriptor[i] | descriptor[i + 1] << 8;
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

link::SetupPacket GetStringDescriptorRequest(std::uint8_t index, std::uint16_t language,
                                             std::size_t length) {
    link::SetupPacket setup;
    setup.bmRequestType = kStandardDeviceToHost;
    setup.bRequest = kGetDescriptor;
    // The type goes in the high byte and the index in the low byte, so string 2 is asked for with
    // 0x0302. Answer takes them apart the same way.
    setup.wValue = static_cast<std::uint16_t>(kStringDescriptorType << 8 | index);
    setup.wIndex = language;
    setup.wLength = static_cast<std::uint16_t>(length);
    return setup;
}

StandardDescriptors::StandardDescriptors(const link::DeviceDescriptorBytes& device,
                                         const std::map<std::uint8_t, std::string>& strings)
    : m_device(device) {
    m_strings[0] = {4, kStringDescriptorType, 0x09, 0x04};  // US English only
    for (const auto& [index, text] : strings)
        m_strings[index] = BuildStringDescriptor(text);
}

// The returned span points into this object's own storage and holds no copy, so it must not be
// used after the object is gone.
std::optional<std::span<const std::uint8_t>> StandardDescriptors::Answer(
    const link::SetupPacket& setup) const {
    if (setup.bmRequestType != kStandardDeviceToHost || setup.bRequest != kGetDescriptor) {
        return std::nullopt;
    }
    const std::uint8_t type = High(setup.wValue);
    const std::uint8_t index = Low(setup.wValue);
    // The device descriptor exists only as index 0; another index falls through to the empty
    // answer.
    if (type == kDeviceDescriptorType && index == 0)
        return std::span<const std::uint8_t>(m_device);
    if (type == kStringDescriptorType) {
        const auto found = m_strings.find(index);
        if (found != m_strings.end())
            return std::span<const std::uint8_t>(found->second);
    }
    return std::nullopt;
}

}  // namespace velmor8::sim
