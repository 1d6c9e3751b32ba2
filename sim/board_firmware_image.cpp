#include "sim/board_firmware_image.h"

#include <algorithm>

#include "link/usb_identities.h"
#include "sim/usb_descriptors.h"

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kStringDescriptorType = 3;
// String 0: the languages, US English alone.
const std::vector<std::uint8_t> kLanguageList{4, kStringDescriptorType, 0x09, 0x04};
constexpr const char* kMaker = "Velmor8 board makers";
constexpr const char* kProduct = "Velmor8";
constexpr int kVersionString = 3;

}  // namespace

std::vector<std::uint8_t> BoardFirmwareImage(std::uint16_t productId, std::string_view version,
                                             std::span<const RamRecord> code) {
    std::vector<std::uint8_t> table = kLanguageList;
    for (const std::string_view text :
         {std::string_view(kMaker), std::string_view(kProduct), version}) {
        const std::vector<std::uint8_t> descriptor = BuildStringDescriptor(text);
        table.insert(table.end(), descriptor.begin(), descriptor.end());
    }
    std::vector<RamRecord> records(code.begin(), code.end());
    records.push_back({kBoardVersionAddress, std::move(table)});
    return BuildLoadImage(link::kBoardVendorId, productId, records);
}

std::optional<std::string> BoardVersionIn(std::span<const std::uint8_t> image) {
    const std::optional<LoadImage> load = ReadLoadImage(image);
    if (!load)
        return std::nullopt;
    for (const RamRecord& record : load->records) {
        const std::vector<std::uint8_t>& bytes = record.bytes;
        if (record.address != kBoardVersionAddress || bytes.size() < kLanguageList.size() ||
            !std::equal(kLanguageList.begin(), kLanguageList.end(), bytes.begin()))
            continue;
        // Each string's length byte leads to the next.
        std::size_t at = kLanguageList.size();
        for (int index = 1; index <= kVersionString; ++index) {
            if (at + 2 > bytes.size() || bytes[at + 1] != kStringDescriptorType || bytes[at] < 2 ||
                at + bytes[at] > bytes.size())
                return std::nullopt;
            if (index == kVersionString)
                return DecodeStringDescriptor(std::span(bytes).subspan(at, bytes[at]));
            at += bytes[at];
        }
    }
    return std::nullopt;
}

}  // namespace velmor8::sim
