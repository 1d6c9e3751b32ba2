// What a firmware file tells before it is written: the identity it boots the bridge as, and
// the version from its string table.
#include "firmware/firmware_facts.h"

#include <gtest/gtest.h>

#include "sim/board_firmware_image.h"
#include "sim/boot_image.h"
#include "sim/usb_descriptors.h"

namespace velmor8::firmware {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes StringTable(std::initializer_list<std::string_view> strings) {
    Bytes table{4, 3, 0x09, 0x04};
    for (std::string_view text : strings) {
        const Bytes descriptor = sim::BuildStringDescriptor(text);
        table.insert(table.end(), descriptor.begin(), descriptor.end());
    }
    return table;
}

Bytes ImageWith(std::vector<sim::RamRecord> records) {
    return sim::BuildLoadImage(0x0908, 0x7215, records);
}

TEST(FirmwareFacts, TheIdentityItBootsAsAndTheVersionOfItsStringTable) {
    const Bytes board = sim::BoardFirmwareImage(0x7211, "0.9.4");
    EXPECT_EQ(ReadFirmwareFacts(board).bootsAs, (link::UsbIdentity{0x0908, 0x7211}));
    EXPECT_EQ(ReadFirmwareFacts(board).version, "0.9.4");

    // Code before the table that happens to hold the language list's bytes, and a table of
    // our own kind further on.
    const Bytes lookalike{0x74, 0x04, 0x03, 0x09, 0x04, 0x22};
    const Bytes image = ImageWith(
        {{0x0000, lookalike}, {0x1000, StringTable({"Maker", "Board", "2.3 beta", "Serial"})}});
    EXPECT_EQ(ReadFirmwareFacts(image).version, "2.3 beta");
}

TEST(FirmwareFacts, NoVersionWithoutAWholeTable) {
    Bytes cut = StringTable({"Maker", "Board", "2.3"});
    cut.resize(cut.size() - 2);
    Bytes wrongType = StringTable({"Maker", "Board", "2.3"});
    wrongType[4 + 1] = 0x02;  // string 1 is no string descriptor
    const std::pair<const char*, Bytes> cases[] = {
        {"no table at all", ImageWith({{0x0000, {0x80, 0xFE}}})},
        {"only two strings", ImageWith({{0x1000, StringTable({"Maker", "Board"})}})},
        {"the version cut short", ImageWith({{0x1000, cut}})},
        {"a string of another type", ImageWith({{0x1000, wrongType}})},
        {"only the header", sim::BootImageHeader(0xC2, 0x04B4, 0x8613)},
    };
    for (const auto& [what, image] : cases)
        EXPECT_FALSE(ReadFirmwareFacts(image).version) << what;
    EXPECT_EQ(ReadFirmwareFacts(sim::BootImageHeader(0xC2, 0x04B4, 0x8613)).bootsAs,
              (link::UsbIdentity{0x04B4, 0x8613}));
}

}  // namespace
}  // namespace velmor8::firmware
