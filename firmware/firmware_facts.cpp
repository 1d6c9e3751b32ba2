#include "firmware/firmware_facts.h"

#include <algorithm>
#include <array>

#include "firmware/device_class.h"

namespace velmor8::firmware {
namespace {

constexpr std::uint8_t kStringDescriptorType = 3;
// String descriptor 0: the languages, here US English alone, as bridge firmware has it.
constexpr std::array<std::uint8_t, 4> kLanguageList{4, kStringDescriptorType, 0x09, 0x04};
constexpr int kVersionString = 3;
// The boot image's 8-byte header, and each load record's length and address before its bytes.
constexpr std::size_t kHeaderLength = 8;
constexpr std::size_t kRecordHead = 4;
constexpr unsigned kClosingRecord = 0x8000;
constexpr unsigned kRecordLengthMask = 0x03FF;

// The version in the string table whose language list starts here, if the table runs that
// far whole.
std::optional<std::string> VersionInTable(std::span<const std::uint8_t> image, std::size_t at) {
    std::size_t descriptor = at + kLanguageList.size();
    for (int index = 1; index <= kVersionString; ++index) {
        if (descriptor + 2 > image.size())
            return std::nullopt;
        const std::size_t length = image[descriptor];
        if (image[descriptor + 1] != kStringDescriptorType || length < 2 || length % 2 != 0 ||
            descriptor + length > image.size())
            return std::nullopt;
        if (index == kVersionString)
            return DecodeVersionDescriptor(image.subspan(descriptor, length));
        descriptor += length;
    }
    return std::nullopt;
}

}  // namespace

FirmwareFacts ReadFirmwareFacts(std::span<const std::uint8_t> image) {
    FirmwareFacts facts;
    if (image.size() < kHeaderLength)
        return facts;
    facts.bootsAs.vendorId = static_cast<std::uint16_t>(image[1] | image[2] << 8);
    facts.bootsAs.productId = static_cast<std::uint16_t>(image[3] | image[4] << 8);
    // Record by record: a length (big-endian, 10 bits, bit 15 on the closing record) and an
    // address, then the bytes; the table lies within one record's bytes.
    for (std::size_t at = kHeaderLength; at + kRecordHead <= image.size();) {
        const unsigned word = image[at] << 8 | image[at + 1];
        if ((word & kClosingRecord) != 0)
            break;
        const std::size_t length = word & kRecordLengthMask;
        const std::span<const std::uint8_t> bytes =
            image.subspan(at + kRecordHead, std::min(length, image.size() - at - kRecordHead));
        // The iterator form, not std::ranges::search: clang 14, which builds the fuzz targets,
        // cannot take a span's subrange with libstdc++ 12.
        for (auto it = std::search(bytes.begin(), bytes.end(), kLanguageList.begin(),
                                   kLanguageList.end());
             it != bytes.end();
             it = std::search(it + 1, bytes.end(), kLanguageList.begin(), kLanguageList.end())) {
            const auto start = static_cast<std::size_t>(it - bytes.begin());
            if (std::optional<std::string> version = VersionInTable(bytes, start)) {
                facts.version = std::move(version);
                return facts;
            }
        }
        at += kRecordHead + length;
    }
    return facts;
}

}  // namespace velmor8::firmware
