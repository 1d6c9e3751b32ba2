#include "sim/boot_image.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

constexpr std::uint16_t kLastRecordFlag = 0x8000;
constexpr std::uint16_t kReservedLengthBits = 0x7C00;
constexpr std::uint16_t kRecordLengthMask = 0x03FF;
constexpr std::size_t kRecordHeadLength = 4;
// The closing record writes 0 to CPUCS: the CPU starts.
constexpr std::uint16_t kCpucs = 0xE600;
constexpr std::uint8_t kCpuRunning = 0x00;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint16_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::uint16_t LittleEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

std::vector<std::uint8_t> BootImageHeader(std::uint8_t marker, std::uint16_t vendorId,
                                          std::uint16_t productId) {
    return {marker,
            static_cast<std::uint8_t>(vendorId & 0xFF),
            static_cast<std::uint8_t>(vendorId >> 8),
            static_cast<std::uint8_t>(productId & 0xFF),
            static_cast<std::uint8_t>(productId >> 8),
            0x00,
            0x00,
            0x00};
}

std::optional<BootHeader> ReadBootHeader(std::span<const std::uint8_t> image) {
    if (image.size() < kBootHeaderLength ||
        (image[0] != kLoadImageMarker && image[0] != kIdentityImageMarker)) {
        return std::nullopt;
    }
    return BootHeader{image[0], LittleEndianAt(image, 1), LittleEndianAt(image, 3)};
}

std::vector<std::uint8_t> BuildLoadImage(std::uint16_t vendorId, std::uint16_t productId,
                                         std::span<const RamRecord> records) {
    std::vector<std::uint8_t> image = BootImageHeader(kLoadImageMarker, vendorId, productId);
    for (const RamRecord& record : records) {
        for (std::size_t done = 0; done < record.bytes.size(); done += kMaxLoadRecordLength) {
            const std::size_t length = std::min(kMaxLoadRecordLength, record.bytes.size() - done);
            PutBigEndian(image, static_cast<std::uint16_t>(length));
            PutBigEndian(image, static_cast<std::uint16_t>(record.address + done));
            image.insert(image.end(), record.bytes.begin() + static_cast<std::ptrdiff_t>(done),
                         record.bytes.begin() + static_cast<std::ptrdiff_t>(done + length));
        }
    }
    PutBigEndian(image, kLastRecordFlag | 1);
    PutBigEndian(image, kCpucs);
    image.push_back(kCpuRunning);
    return image;
}

std::optional<LoadImage> ReadLoadImage(std::span<const std::uint8_t> image) {
    const std::optional<BootHeader> header = ReadBootHeader(image);
    if (!header || header->marker != kLoadImageMarker)
        return std::nullopt;
    LoadImage result{*header, {}, 0};
    std::size_t at = kBootHeaderLength;
    while (at + kRecordHeadLength <= image.size()) {
        const std::uint16_t field = BigEndianAt(image, at);
        const std::uint16_t address = BigEndianAt(image, at + 2);
        const std::size_t length = field & kRecordLengthMask;
        const std::size_t dataAt = at + kRecordHeadLength;
        if ((field & kReservedLengthBits) != 0 || dataAt + length > image.size())
            return std::nullopt;
        if ((field & kLastRecordFlag) != 0) {
            if (address != kCpucs || length != 1)
                return std::nullopt;
            result.length = dataAt + length;
            return result;
        }
        const auto data = image.subspan(dataAt, length);
        result.records.push_back({address, std::vector<std::uint8_t>(data.begin(), data.end())});
        at = dataAt + length;
    }
    return std::nullopt;
}

}  // namespace velmor8::sim
