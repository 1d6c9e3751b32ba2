#include "demo/bridge_description.h"

#include <cstdio>

#include "link/usb_identities.h"
#include "sim/board_firmware_image.h"
#include "sim/boot_image.h"

namespace velmor8::demo {
namespace {

std::string Identity(std::uint16_t vendorId, std::uint16_t productId) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X/%04X", vendorId, productId);
    return text;
}

std::string Runs(const sim::Fx2Bridge& bridge, std::uint16_t vendorId, std::uint16_t productId) {
    switch (bridge.Runs()) {
        case sim::BridgeRuns::BoardFirmware: {
            const sim::BoardOptions& board = bridge.Board()->Options();
            const std::string kind =
                board.firmware == sim::Firmware::Old ? "Old board firmware " : "Board firmware ";
            return kind + board.versionText;
        }
        case sim::BridgeRuns::RamProgram:
            return "Our loader, running from RAM";
        case sim::BridgeRuns::OtherFirmware:
            return "Firmware of another product";
        case sim::BridgeRuns::HeldInReset:
            return "CPU held in reset";
        case sim::BridgeRuns::DefaultDevice:
            break;
    }
    const bool blank =
        vendorId == link::kBridgeVendorId && productId == link::kBlankBridgeProductId;
    return blank ? "Blank" : "The chip's default device";
}

std::string Eeprom(const std::vector<std::uint8_t>& cells) {
    if (cells.empty())
        return "None";
    const std::optional<sim::BootHeader> header = sim::ReadBootHeader(cells);
    if (!header) {
        char text[48];
        std::snprintf(text, sizeof text, "No image (first byte 0x%02X): boots blank", cells[0]);
        return text;
    }
    const std::string identity = Identity(header->vendorId, header->productId);
    if (header->marker == sim::kIdentityImageMarker)
        return "0xC0 header for " + identity;
    const std::optional<sim::LoadImage> image = sim::ReadLoadImage(cells);
    if (!image)
        return "0xC2 header for " + identity + ", no closing record";
    return "0xC2 image for " + identity + ", " + std::to_string(image->length) + " bytes";
}

}  // namespace

BridgeDescription DescribeBridge(const sim::Fx2Bridge& bridge) {
    const link::DeviceDescriptorBytes device = bridge.DeviceDescriptor();
    const auto vendorId = static_cast<std::uint16_t>(device[8] | device[9] << 8);
    const auto productId = static_cast<std::uint16_t>(device[10] | device[11] << 8);
    BridgeDescription description{Runs(bridge, vendorId, productId), Identity(vendorId, productId),
                                  Eeprom(bridge.EepromContent()), ""};
    if (bridge.Runs() == sim::BridgeRuns::BoardFirmware)
        description.firmwareVersion = bridge.Board()->Options().versionText;
    if (bridge.NeedsPowerCycle())
        description.powerCycleNote =
            "Need power cycle: press Power cycle to boot what the EEPROM holds now";
    return description;
}

}  // namespace velmor8::demo
