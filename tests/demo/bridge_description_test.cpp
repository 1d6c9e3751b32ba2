#include "demo/bridge_description.h"

#include <gtest/gtest.h>

#include "sim/board_firmware_image.h"

namespace velmor8::demo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The texts for the bridges as they come up from their EEPROM; what they say while an upgrade
// runs is seen through the emulated board window (tests/ui).
TEST(BridgeDescription, SaysWhatTheBridgeBootedFromWhatItsEepromHolds) {
    const Bytes current = sim::BoardFirmwareImage(0x7215, "1.0");
    const Bytes old = sim::BoardFirmwareImage(0x7211, "0.9");
    struct Case {
        const char* world;
        std::optional<sim::EepromPart> part;
        Bytes content;
        BridgeDescription expected;
    };
    const Case cases[] = {
        {"current board firmware",
         sim::EepromPart::Lc128,
         current,
         {"Board firmware 1.0", "0908/7215",
          "0xC2 image for 0908/7215, " + std::to_string(current.size()) + " bytes", "", "1.0"}},
        {"old board firmware",
         sim::EepromPart::Lc128,
         old,
         {"Old board firmware 0.9", "0908/7211",
          "0xC2 image for 0908/7211, " + std::to_string(old.size()) + " bytes", "", "0.9"}},
        {"erased EEPROM",
         sim::EepromPart::Lc128,
         {},
         {"Blank", "04B4/8613", "No image (first byte 0xFF): boots blank", ""}},
        {"no EEPROM", std::nullopt, {}, {"Blank", "04B4/8613", "None", ""}},
        {"0xC0 header",
         sim::EepromPart::Lc64,
         sim::BootImageHeader(0xC0, 0x1234, 0x5678),
         {"The chip's default device", "1234/5678", "0xC0 header for 1234/5678", ""}},
        {"0xC2 header alone",
         sim::EepromPart::Lc128,
         sim::BootImageHeader(0xC2, 0x1234, 0x5678),
         {"Firmware of another product", "1234/5678",
          "0xC2 header for 1234/5678, no closing record", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        sim::Fx2Bridge bridge(sim::BridgeOptions{.eeprom = c.part, .eepromContent = c.content});
        bridge.PowerOn();
        const BridgeDescription description = DescribeBridge(bridge);
        EXPECT_EQ(description.runs, c.expected.runs);
        EXPECT_EQ(description.identity, c.expected.identity);
        EXPECT_EQ(description.eeprom, c.expected.eeprom);
        EXPECT_EQ(description.powerCycleNote, c.expected.powerCycleNote);
        EXPECT_EQ(description.firmwareVersion, c.expected.firmwareVersion);
    }
}

}  // namespace
}  // namespace velmor8::demo
