#include "sim/boot_image.h"

#include <gtest/gtest.h>

#include "sim/board_firmware_image.h"

namespace velmor8::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

Bytes Joined(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(BootImage, ALoadImageReadsBackAsItsRecordsWithLongOnesCutToTheFormatsLimit) {
    const std::vector<RamRecord> records{{0x0100, Pattern(2000)}, {0xE100, {1, 2, 3}}};
    const Bytes image = BuildLoadImage(0x0908, 0x7215, records);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 5), (Bytes{0xC2, 0x08, 0x09, 0x15, 0x72}));
    EXPECT_EQ(Bytes(image.end() - 5, image.end()), (Bytes{0x80, 0x01, 0xE6, 0x00, 0x00}));

    const std::optional<LoadImage> read = ReadLoadImage(image);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->header.vendorId, 0x0908);
    EXPECT_EQ(read->header.productId, 0x7215);
    EXPECT_EQ(read->length, image.size());
    ASSERT_EQ(read->records.size(), 3u);
    EXPECT_EQ(read->records[0].address, 0x0100);
    EXPECT_EQ(read->records[0].bytes.size(), kMaxLoadRecordLength);
    EXPECT_EQ(read->records[1].address, 0x0100 + kMaxLoadRecordLength);
    EXPECT_EQ(Joined(read->records[0].bytes, read->records[1].bytes), records[0].bytes);
    EXPECT_EQ(read->records[2].address, 0xE100);
    EXPECT_EQ(read->records[2].bytes, records[1].bytes);

    // What follows the closing record in the EEPROM is not part of the image.
    EXPECT_EQ(ReadLoadImage(Joined(image, Bytes(100, 0xFF)))->length, image.size());
}

TEST(BootImage, BytesThatAreNoWholeLoadImageAreRefused) {
    const Bytes header = BootImageHeader(0xC2, 0x0908, 0x7215);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"an erased part", Bytes(64, 0xFF)},
        {"a 0xC0 header", BootImageHeader(0xC0, 0x0908, 0x7215)},
        {"a header alone", header},
        {"erased after the header", Joined(header, Bytes(64, 0xFF))},
        {"a record longer than what is left", Joined(header, {0x00, 0x10, 0x00, 0x00, 1, 2})},
        {"reserved length bits",
         Joined(header, {0x04, 0x01, 0x00, 0x00, 7, 0x80, 0x01, 0xE6, 0x00, 0x00})},
        {"a last record that is not the CPU start", Joined(header, {0x80, 0x01, 0x12, 0x34, 0})},
        {"no closing record", Joined(header, {0x00, 0x01, 0x00, 0x00, 7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadLoadImage(c.bytes));
    }
    EXPECT_FALSE(ReadBootHeader(Bytes(64, 0xFF)));
    EXPECT_FALSE(ReadBootHeader(Bytes{0xC2, 0x08, 0x09}));
    EXPECT_EQ(ReadBootHeader(BootImageHeader(0xC0, 0x1234, 0x5678))->productId, 0x5678);
}

TEST(BoardFirmwareImage, CarriesItsStringTableWithTheVersionInARecordOfItsOwn) {
    const std::vector<RamRecord> code{{0x0000, {0x80, 0xFE}}};
    const Bytes image = BoardFirmwareImage(0x7211, "0.9", code);
    EXPECT_EQ(ReadLoadImage(image)->header.productId, 0x7211);
    EXPECT_EQ(ReadLoadImage(image)->records.front().bytes, code.front().bytes);
    EXPECT_EQ(BoardVersionIn(image), "0.9");

    // Only a whole string table at the version's address holds a version.
    EXPECT_FALSE(BoardVersionIn(BuildLoadImage(0x0908, 0x7215, code)));
    const std::vector<RamRecord> notAString{{kBoardVersionAddress, {4, 0x02, '1', 0}}};
    EXPECT_FALSE(BoardVersionIn(BuildLoadImage(0x0908, 0x7215, notAString)));
    std::vector<RamRecord> cutShort = ReadLoadImage(image)->records;
    cutShort.back().bytes.resize(cutShort.back().bytes.size() - 2);
    EXPECT_FALSE(BoardVersionIn(BuildLoadImage(0x0908, 0x7211, cutShort)));
    EXPECT_FALSE(BoardVersionIn(BootImageHeader(0xC2, 0x0908, 0x7215)));
}

}  // namespace
}  // namespace velmor8::sim
