#include "sim/board_firmware_image.h"

#include "link/usb_identities.h"
#include "sim/usb_descriptors.h"

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kStringDescriptorType = 3;

}  // namespace

std::vector<std::uint8_t> BoardFirmwareImage(std::uint16_t productId, std::string_view version,
                                             std::span<const RamRecord> code) {
    std::vector<RamRecord> records(code.begin(), code.end());
    records.push_back({kBoardVersionAddress, BuildStringDescriptor(version)});
    return BuildLoadImage(link::kBoardVendorId, productId, records);
}

std::optional<std::string> BoardVersionIn(std::span<const std::uint8_t> image) {
    const std::optional<LoadImage> load = ReadLoadImage(image);
    if (!load)
        return std::nullopt;
    for (const RamRecord& record : load->records) {
        const std::vector<std::uint8_t>& bytes = record.bytes;
        if (record.address == kBoardVersionAddress && bytes.size() >= 2 &&
            bytes[1] == kStringDescriptorType && bytes[0] <= bytes.size()) {
            return DecodeStringDescriptor(bytes);
        }
    }
    return std::nullopt;
}

}  // namespace velmor8::sim
