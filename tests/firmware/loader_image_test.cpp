/*
 * Checks the loader's records as plain data, without running them: that they are ordered and small
 * enough to load, that the first one jumps into covered code, and that the device descriptor holds
 * the expected bytes. The last two checks look addresses up through LoadedByte, which searches the
 * records.
 */
#include "firmware/loader_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmor8::firmware {
namespace {

// The byte the loader puts at address, or nothing when no record covers it.
std::optional<std::uint8_t> LoadedByte(std::uint32_t address) {
    for (const LoaderRecord& record : LoaderImage()) {
        // The first comparison keeps the subtraction from wrapping below zero, and comparing
        // offsets avoids computing address + size, which could overflow 32 bits.
        if (address >= record.address && address - record.address < record.bytes.size()) {
            return record.bytes[address - record.address];
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> LoadedBytes(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // 0xEE marks an address no record covers. The expected descriptor has no such byte, so a
        // gap fails the comparison.
        bytes.push_back(LoadedByte(address + static_cast<std::uint32_t>(i)).value_or(0xEE));
    }
    return bytes;
}

TEST(LoaderImageTest, RecordsFitTheLoadRequestAndTheSmallestChip) {
    const std::span<const LoaderRecord> records = LoaderImage();
    ASSERT_FALSE(records.empty());
    std::uint32_t previousEnd = 0;
    for (const LoaderRecord& record : records) {
        SCOPED_TRACE(record.address);
        EXPECT_GE(record.bytes.size(), 1u);
        EXPECT_LE(record.bytes.size(), 1023u);
        // Equality is allowed: a record at 0x0100 with 16 bytes ends at 0x0110, where the next may
        // start.
        EXPECT_GE(record.address, previousEnd) << "records overlap or are out of order";
        previousEnd = record.address + static_cast<std::uint32_t>(record.bytes.size());
        EXPECT_LE(previousEnd, 0x2000u) << "beyond the 8 KB that every bridge has";
    }
}

TEST(LoaderImageTest, StartsWithAJumpFromTheResetVectorIntoLoadedCode) {
    const std::span<const LoaderRecord> records = LoaderImage();
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(records.front().address, 0u);
    ASSERT_GE(records.front().bytes.size(), 3u);
    // LJMP, high byte first: the CPU starts at 0x0000 once it is released from reset.
    EXPECT_EQ(records.front().bytes[0], 0x02);
    // Bytes 02 01 50, for example, give target 0x0150.
    const std::uint32_t target =
        std::uint32_t{records.front().bytes[1]} << 8 | records.front().bytes[2];
    EXPECT_TRUE(LoadedByte(target).has_value()) << "jumps to 0x" << std::hex << target;
}

TEST(LoaderImageTest, CarriesTheBridgeMakersDeviceDescriptor) {
    const std::vector<std::uint8_t> expected{
        18,   1,    0x00, 0x02,  // length, device descriptor, USB 2.00
        0xFF, 0xFF, 0xFF, 64,    // vendor class, 64-byte endpoint 0
        0xB4, 0x04, 0x04, 0x10,  // 0x04B4 / 0x1004
        0x00, 0x00, 1,    2,    0, 1};
    EXPECT_EQ(LoadedBytes(kLoaderDeviceDescriptorAddress, expected.size()), expected);
}

}  // namespace
}  // namespace velmor8::firmware
