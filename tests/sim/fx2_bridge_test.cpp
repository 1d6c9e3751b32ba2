/*
 * Checks how the emulated bridge chip decides what to run. The fixture's Plug puts a bridge with
 * given EEPROM contents on the bus, and the boot bytes there settle the USB identity, the
 * endpoints and whether a board firmware object exists. Control requests then load RAM and write
 * CPUCS, which halts or starts the CPU and so moves the bridge between the states that Runs
 * reports. The last test works on the EEPROM model alone.
 */
#include "sim/fx2_bridge.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim/board_firmware_image.h"
#include "sim/emulated_bus.h"
#include "tests/sim/bridge_fixture.h"

namespace velmor8::sim {
namespace {

using testing::Bytes;
using testing::Control;
using testing::Outcome;

class BridgeTest : public testing::BridgeFixture {};

TEST_F(BridgeTest, BootsFromWhatTheEepromHolds) {
    struct Case {
        const char* world;
        std::optional<EepromPart> part;
        Bytes content;
        std::pair<std::uint16_t, std::uint16_t> identity;
        bool boardFirmware;
    };
    // The first byte decides. 0xC3 is followed by 08 09 15 72, which would read as 0x0908:0x7215
    // little-endian, yet the default identity stays because 0xC3 is no known header. 0xC0 supplies
    // an identity without firmware. 0xC2 brings firmware, which counts as the board's when the ids
    // are those of a board.
    const Case cases[] = {
        {"no EEPROM", std::nullopt, {}, {0x04B4, 0x8613}, false},
        {"erased EEPROM", EepromPart::Lc128, {}, {0x04B4, 0x8613}, false},
        {"unknown first byte",
         EepromPart::Lc128,
         {0xC3, 0x08, 0x09, 0x15, 0x72},
         {0x04B4, 0x8613},
         false},
        {"0xC0 header",
         EepromPart::Lc64,
         BootImageHeader(0xC0, 0x1234, 0x5678),
         {0x1234, 0x5678},
         false},
        {"current board image",
         EepromPart::Lc128,
         BootImageHeader(0xC2, 0x0908, 0x7215),
         {0x0908, 0x7215},
         true},
        {"old board image",
         EepromPart::Lc128,
         BootImageHeader(0xC2, 0x0908, 0x7211),
         {0x0908, 0x7211},
         true},
        {"other firmware",
         EepromPart::Lc128,
         BootImageHeader(0xC2, 0x04B4, 0x1004),
         {0x04B4, 0x1004},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        // The fixture tracks one device, and id_ is 0 before the first Plug, so the previous row's
        // device is removed first.
        if (id_ != 0)
            bus_.Unplug(id_);
        Plug({.eeprom = c.part, .eepromContent = c.content});
        EXPECT_EQ(Identity(), c.identity);
        EXPECT_EQ(bridge_->Board() != nullptr, c.boardFirmware);
        EXPECT_EQ(handle_->Endpoints().empty(), !c.boardFirmware);
    }
}

TEST_F(BridgeTest, RamLoadReachesRamAndCpucsOnly) {
    Plug({});
    EXPECT_TRUE(bridge_->CpuHeldInReset());
    // Two bytes at 0x3FFE fill the RAM exactly up to 0x3FFF; the same two at 0x3FFF below would
    // spill over and must stall.
    EXPECT_EQ(Request(false, kRamLoadRequest, 0x3FFE, {1, 2}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(Request(true, kRamLoadRequest, 0x3FFE, {}, 2).bytes, (Bytes{1, 2}));
    // 0xE1FF is the last byte of the FX2's 512-byte scratch RAM, which starts at 0xE000.
    EXPECT_EQ(Request(false, kRamLoadRequest, 0xE1FF, {7}).status, link::TransferStatus::Completed);
    EXPECT_EQ(Request(false, kRamLoadRequest, 0x3FFF, {1, 2}).status,
              link::TransferStatus::Stalled);
    EXPECT_EQ(Request(false, kRamLoadRequest, 0xE601, {0}).status, link::TransferStatus::Stalled);
    EXPECT_EQ(Request(false, kRamLoadRequest, kCpucsAddress, {0x00}).status,
              link::TransferStatus::Completed);
    EXPECT_FALSE(bridge_->CpuHeldInReset());
}

TEST_F(BridgeTest, HoldingTheCpuInResetStopsTheBoardFirmware) {
    Plug({.eepromContent = BootImageHeader(0xC2, 0x0908, 0x7215)});
    // The same command succeeds first, so the later Error can be put down to the reset.
    EXPECT_EQ(testing::Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x00, 0x00}).status,
              link::TransferStatus::Completed);
    Request(false, kRamLoadRequest, kCpucsAddress, {0x01});
    EXPECT_EQ(testing::Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x00, 0x00}).status,
              link::TransferStatus::Error);
}

TEST_F(BridgeTest, BoardFirmwareAnswersWithTheVersionItsImageCarries) {
    struct Case {
        const char* world;
        Bytes content;
        const char* version;
        Firmware firmware;
    };
    const Case cases[] = {
        {"current firmware image", BoardFirmwareImage(0x7215, "2.5"), "2.5", Firmware::Current},
        {"old firmware image", BoardFirmwareImage(0x7211, "0.9"), "0.9", Firmware::Old},
        {"header without a version", BootImageHeader(0xC2, 0x0908, 0x7215), "1.0",
         Firmware::Current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        if (id_ != 0)
            bus_.Unplug(id_);
        // The option text is the fallback: an image carrying 2.5 or 0.9 overrides it, and a bare
        // header leaves 1.0 to answer.
        Plug({.eepromContent = c.content, .board = {.versionText = "1.0"}});
        EXPECT_EQ(bridge_->Runs(), BridgeRuns::BoardFirmware);
        EXPECT_EQ(bridge_->Board()->Options().firmware, c.firmware);
        const Outcome answer = Control(*handle_, GetStringDescriptorRequest(3, 0x0409, 255));
        EXPECT_EQ(DecodeStringDescriptor(answer.bytes), c.version);
    }
}

// What a window that follows an upgrade reads: what runs, and when only a power cycle boots
// what the EEPROM holds (the EEPROM written through the loader: tests/firmware).
TEST_F(BridgeTest, SaysWhatItRunsFromPowerOnToTheRamProgram) {
    Plug({});
    EXPECT_EQ(bridge_->Runs(), BridgeRuns::DefaultDevice);
    EXPECT_FALSE(bridge_->NeedsPowerCycle());
    bus_.Unplug(id_);

    Plug({.eepromContent = BoardFirmwareImage(0x7215, "1.0")});
    EXPECT_EQ(bridge_->Runs(), BridgeRuns::BoardFirmware);
    Request(false, kRamLoadRequest, kCpucsAddress, {0x01});
    EXPECT_EQ(bridge_->Runs(), BridgeRuns::HeldInReset);
    EXPECT_FALSE(bridge_->NeedsPowerCycle());
    Request(false, kRamLoadRequest, 0x0000, {0x80, 0xFE});  // a program that spins
    // The program must be in place before the release, since an 8051 starts at 0x0000 when it
    // leaves reset.
    Request(false, kRamLoadRequest, kCpucsAddress, {0x00});
    EXPECT_EQ(bridge_->Runs(), BridgeRuns::RamProgram);
    // The running RAM program differs from the bootable image in the EEPROM, which gets its turn
    // at the next power-on.
    EXPECT_TRUE(bridge_->NeedsPowerCycle());

    PowerCycle();
    EXPECT_EQ(bridge_->Runs(), BridgeRuns::BoardFirmware);
    EXPECT_FALSE(bridge_->NeedsPowerCycle());

    bus_.Unplug(id_);
    Plug({.eepromContent = BuildLoadImage(0x1234, 0x5678, {})});
    EXPECT_EQ(bridge_->Runs(), BridgeRuns::OtherFirmware);
}

TEST(I2cEepromTest, APageWriteWrapsInsideItsPage) {
    I2cEeprom part(EepromPart::Lc64, {}, std::nullopt);
    EXPECT_EQ(part.Size(), 8192u);
    // Pages are 32 bytes here: 1 and 2 go to addresses 30 and 31, then the address wraps to 0 and
    // 1 for 3 and 4.
    part.PageWrite(30, Bytes{1, 2, 3, 4});
    EXPECT_EQ(part.Read(30, 2), (Bytes{1, 2}));
    EXPECT_EQ(part.Read(0, 2), (Bytes{3, 4}));
    // A read wraps at the end of the whole part instead: 8191 is still erased, then address 0
    // follows.
    EXPECT_EQ(part.Read(8191, 2), (Bytes{0xFF, 3}));
}

}  // namespace
}  // namespace velmor8::sim
