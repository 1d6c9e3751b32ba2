// The bridge's boot EEPROM images as the chip reads them at power-on. Every image starts with
// an 8-byte header: the marker, idVendor, idProduct and bcdDevice (little-endian) and a
// configuration byte. A 0xC0 image is only that header; a 0xC2 image goes on with load
// records, each a length (big-endian, 10 bits), an address (big-endian) and that many bytes
// for the chip's RAM, and ends with a record whose length has bit 15 set: the one that writes
// CPUCS and starts the CPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmor8::sim {

inline constexpr std::uint8_t kLoadImageMarker = 0xC2;
inline constexpr std::uint8_t kIdentityImageMarker = 0xC0;
inline constexpr std::size_t kBootHeaderLength = 8;
inline constexpr std::size_t kMaxLoadRecordLength = 1023;

// One piece of a program for the bridge's RAM, as 0xA0 loads it or a 0xC2 image holds it.
struct RamRecord {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct BootHeader {
    std::uint8_t marker = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// An EEPROM image whose header names these identifiers, with nothing after the header: what
// a test needs to make a board boot as a given device.
std::vector<std::uint8_t> BootImageHeader(std::uint8_t marker, std::uint16_t vendorId,
                                          std::uint16_t productId);

// The header, when the bytes start with one of the two markers the chip knows; anything
// else boots the blank chip.
std::optional<BootHeader> ReadBootHeader(std::span<const std::uint8_t> image);

// A whole 0xC2 image naming these identifiers: the records in order, each longer one cut into
// pieces the format can hold, then the record that starts the CPU.
std::vector<std::uint8_t> BuildLoadImage(std::uint16_t vendorId, std::uint16_t productId,
                                         std::span<const RamRecord> records);

struct LoadImage {
    BootHeader header;
    std::vector<RamRecord> records;  // in image order, the closing CPUCS record left out
    std::size_t length = 0;          // bytes from the header to the end of the closing record
};

// What a 0xC2 image loads; nothing when the bytes are no 0xC2 image or run out before the
// closing record.
std::optional<LoadImage> ReadLoadImage(std::span<const std::uint8_t> image);

}  // namespace velmor8::sim
