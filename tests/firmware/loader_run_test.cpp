/*
 * Loads a program into an emulated USB bridge's RAM, lets it run and checks what the host then
 * sees. RunLoader does the loading through control requests; after it, kEepromRequest reads and
 * writes the EEPROM through the running program. Tests compare the replies with EepromContent,
 * which looks at the cells directly. A bridge has to be plugged before RunLoader, and PowerCycle
 * shows what the chip makes of the EEPROM when it starts afresh.
 */
#include "sim/fx2_bridge.h"

#include <gtest/gtest.h>

#include <memory>

#include "demo/loader_ram_records.h"
#include "sim/board_firmware_image.h"
#include "sim/emulated_bus.h"
#include "tests/sim/bridge_fixture.h"

namespace velmor8::sim {
namespace {

using testing::Bytes;
using testing::Control;
using testing::Outcome;

constexpr std::uint8_t kEepromRequest = 0xA9;

class LoaderRunTest : public testing::BridgeFixture {
protected:
    // Writing 1 to CPUCS holds the CPU in reset while its RAM is filled, and 0 lets it start at
    // address 0. Releasing it earlier would run a half-loaded program.
    void RunLoader(const std::vector<RamRecord>& records = demo::LoaderRamRecords()) {
        Request(false, kRamLoadRequest, kCpucsAddress, {0x01});
        for (const RamRecord& record : records)
            Request(false, kRamLoadRequest, record.address, record.bytes);
        Request(false, kRamLoadRequest, kCpucsAddress, {0x00});
    }
};

TEST_F(LoaderRunTest, OnlyAProgramThatTakesEndpointZeroAnswersForTheChip) {
    Plug({});
    RunLoader({{0x0000, {0x80, 0xFE}}});  // a program that spins and never sets RENUM
    EXPECT_TRUE(bridge_->RunsRamProgram());
    // Without RENUM the chip itself still answers endpoint 0, and it has no such request to serve,
    // so the transfer stalls although a program runs.
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 2).status, link::TransferStatus::Stalled);
    RunLoader();
    EXPECT_TRUE(bridge_->RunsRamProgram());
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x04B4, 0x8613}));
    // Its own descriptors answer, for the next enumeration.
    const Outcome device = Control(*handle_, {0x80, 6, 0x0100, 0, 18});
    ASSERT_EQ(device.length, 18u);
    // The product id is little-endian: bytes 0x04 and 0x10 make 0x1004.
    EXPECT_EQ(device.bytes[10] | device.bytes[11] << 8, 0x1004);
}

TEST_F(LoaderRunTest, LoaderWritesAndReadsTheEepromAcrossPages) {
    Plug({});
    RunLoader();
    Bytes data(200);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // The write covers cells 50 to 249, so 49 and 250 must still be erased.
    EXPECT_EQ(Request(false, kEepromRequest, 50, data).status, link::TransferStatus::Completed);
    EXPECT_EQ(Request(true, kEepromRequest, 50, {}, data.size()).bytes, data);
    const Bytes cells = bridge_->EepromContent();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), cells.begin() + 50));
    EXPECT_EQ(cells[49], 0xFF);
    EXPECT_EQ(cells[250], 0xFF);
}

TEST_F(LoaderRunTest, ServesShortAndWholeEepromReadsAndWrites) {
    // Linux carries at most 4096 bytes in one control transfer.
    for (const std::size_t length : {std::size_t{2}, std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(length);
        // A bridge of its own for each length keeps bytes of an earlier round from passing for
        // this round's.
        Plug({});
        RunLoader();
        Bytes data(length);
        for (std::size_t i = 0; i < length; ++i)
            data[i] = static_cast<std::uint8_t>(i * 13 + length);
        EXPECT_EQ(Request(false, kEepromRequest, 0, data).status, link::TransferStatus::Completed);
        const Outcome back = Request(true, kEepromRequest, 0, {}, length);
        EXPECT_EQ(back.status, link::TransferStatus::Completed);
        EXPECT_EQ(back.bytes, data);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), bridge_->EepromContent().begin()));
        bus_.Unplug(id_);
    }
}

TEST_F(LoaderRunTest, WithoutAnEepromEveryByteReadsCd) {
    Plug({.eeprom = std::nullopt});
    RunLoader();
    // A write that no EEPROM takes is refused once its data has arrived.
    EXPECT_EQ(Request(false, kEepromRequest, 0, {0xFF, 0xFF}).status,
              link::TransferStatus::Stalled);
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 2).bytes, Bytes(2, 0xCD));
    // 70 bytes take a second endpoint 0 packet, 64 + 6, so the filler must hold beyond the first.
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 70).bytes, Bytes(70, 0xCD));
}

TEST_F(LoaderRunTest, ACorruptCellKeepsItsByteInverted) {
    Plug({.corruptEepromAddress = 3});
    RunLoader();
    Request(false, kEepromRequest, 0, {1, 2, 3, 4, 5});
    // Cell 3 was given 4, and 0x04 with all bits inverted is 0xFB.
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 5).bytes, (Bytes{1, 2, 3, 0xFB, 5}));
}

TEST_F(LoaderRunTest, AnOldBoardWithANewImageBootsItAfterAPowerCycle) {
    Plug({.eepromContent = BootImageHeader(0xC2, 0x0908, 0x7211)});
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x0908, 0x7211}));
    RunLoader();
    ASSERT_TRUE(bridge_->RunsRamProgram());
    // The loader keeps the enumeration it was loaded under.
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x0908, 0x7211}));
    Request(false, kEepromRequest, 0, BoardFirmwareImage(0x7215, "1.1"));
    // With the loader stopped, the new image alone still waits for the power cycle.
    Request(false, kRamLoadRequest, kCpucsAddress, {0x01});
    EXPECT_FALSE(bridge_->RunsRamProgram());
    EXPECT_TRUE(bridge_->NeedsPowerCycle());
    // Restarting makes the chip read the EEPROM again, and the product id moves from 0x7211 to
    // 0x7215.
    PowerCycle();
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x0908, 0x7215}));
    EXPECT_FALSE(bridge_->RunsRamProgram());
    EXPECT_FALSE(bridge_->NeedsPowerCycle());
    ASSERT_NE(bridge_->Board(), nullptr);
    EXPECT_EQ(bridge_->Board()->Options().firmware, Firmware::Current);
    EXPECT_EQ(bridge_->Board()->Options().versionText, "1.1");
}

TEST_F(LoaderRunTest, APulledCableLeavesTheBytesThatArrived) {
    Plug(
        {.eepromContent = BootImageHeader(0xC2, 0x0908, 0x7215), .cablePulledAfterEepromBytes = 6});
    RunLoader();
    EXPECT_EQ(Request(false, kEepromRequest, 0, {0xFF, 1, 2, 3}).status,
              link::TransferStatus::Completed);
    // The first write used 4 of the 6 bytes allowed, so this one lands 4 and 5 before the bridge
    // vanishes; 6 and 7 never reach their cells.
    EXPECT_EQ(Request(false, kEepromRequest, 4, {4, 5, 6, 7}).status,
              link::TransferStatus::NoDevice);
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 2).status, link::TransferStatus::NoDevice);
    const Bytes cells = bridge_->EepromContent();
    EXPECT_EQ(Bytes(cells.begin(), cells.begin() + 7), (Bytes{0xFF, 1, 2, 3, 4, 5, 0x00}));
    PowerCycle();
    // Cell 0 now holds 0xFF instead of the 0xC2 boot signature, so the chip ignores the EEPROM and
    // comes up with its built-in ids.
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x04B4, 0x8613}));
}

}  // namespace
}  // namespace velmor8::sim
