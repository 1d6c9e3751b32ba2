#include "sim/fx2_bridge.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim/emulated_bus.h"
#include "tests/sim/transfer_helpers.h"

namespace velmor8::sim {
namespace {

using testing::Bytes;
using testing::Control;
using testing::Outcome;

const std::vector<RamRecord> kLoader{{0x0100, {0x11, 0x22, 0x33}}, {0x0000, {0x02, 0x01, 0x00}}};

link::SetupPacket Vendor(bool in, std::uint8_t request, std::uint16_t value, std::size_t length) {
    return {static_cast<std::uint8_t>(in ? 0xC0 : 0x40), request, value, 0,
            static_cast<std::uint16_t>(length)};
}

std::uint16_t VendorIdOf(const link::DeviceDescriptorBytes& d) {
    return static_cast<std::uint16_t>(d[8] | d[9] << 8);
}
std::uint16_t ProductIdOf(const link::DeviceDescriptorBytes& d) {
    return static_cast<std::uint16_t>(d[10] | d[11] << 8);
}

class BridgeTest : public ::testing::Test {
protected:
    void Plug(BridgeOptions options) {
        options.loaderImage = kLoader;
        bridge_ = std::make_shared<Fx2Bridge>(std::move(options));
        id_ = bus_.Plug(bridge_);
        Open();
    }
    void PowerCycle() {
        handle_.reset();
        id_ = bus_.Replug(id_);
        Open();
    }
    void Open() {
        link::OpenFailure failure;
        handle_ = bus_.Open(static_cast<int>(bus_.Devices().size()) - 1, failure);
        ASSERT_NE(handle_, nullptr);
    }
    Outcome Request(bool in, std::uint8_t request, std::uint16_t value, Bytes data = {},
                    std::size_t inLength = 0) {
        return Control(*handle_, Vendor(in, request, value, in ? inLength : data.size()), data);
    }
    void RunLoader(const std::vector<RamRecord>& records = kLoader) {
        Request(false, kRamLoadRequest, kCpucsAddress, {0x01});
        for (const RamRecord& record : records)
            Request(false, kRamLoadRequest, record.address, record.bytes);
        Request(false, kRamLoadRequest, kCpucsAddress, {0x00});
    }
    std::pair<std::uint16_t, std::uint16_t> Identity() const {
        const auto d = handle_->DeviceDescriptor();
        return {VendorIdOf(d), ProductIdOf(d)};
    }

    EmulatedBus bus_;
    std::shared_ptr<Fx2Bridge> bridge_;
    DeviceId id_ = 0;
    std::unique_ptr<link::UsbDeviceHandle> handle_;
};

TEST_F(BridgeTest, BootsFromWhatTheEepromHolds) {
    struct Case {
        const char* world;
        std::optional<EepromPart> part;
        Bytes content;
        std::pair<std::uint16_t, std::uint16_t> identity;
        bool boardFirmware;
    };
    const Case cases[] = {
        {"no EEPROM", std::nullopt, {}, {0x04B4, 0x8613}, false},
        {"erased EEPROM", EepromPart::Lc128, {}, {0x04B4, 0x8613}, false},
        {"unknown first byte", EepromPart::Lc128, {0xC3, 0x08, 0x09, 0x15, 0x72}, {0x04B4, 0x8613},
         false},
        {"0xC0 header", EepromPart::Lc64, BootImageHeader(0xC0, 0x1234, 0x5678), {0x1234, 0x5678},
         false},
        {"current board image", EepromPart::Lc128, BootImageHeader(0xC2, 0x0908, 0x7215),
         {0x0908, 0x7215}, true},
        {"old board image", EepromPart::Lc128, BootImageHeader(0xC2, 0x0908, 0x7211),
         {0x0908, 0x7211}, true},
        {"other firmware", EepromPart::Lc128, BootImageHeader(0xC2, 0x04B4, 0x1004),
         {0x04B4, 0x1004}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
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
    EXPECT_EQ(Request(false, kRamLoadRequest, 0x3FFE, {1, 2}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(Request(true, kRamLoadRequest, 0x3FFE, {}, 2).bytes, (Bytes{1, 2}));
    EXPECT_EQ(Request(false, kRamLoadRequest, 0xE1FF, {7}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(Request(false, kRamLoadRequest, 0x3FFF, {1, 2}).status,
              link::TransferStatus::Stalled);
    EXPECT_EQ(Request(false, kRamLoadRequest, 0xE601, {0}).status, link::TransferStatus::Stalled);
    EXPECT_EQ(Request(false, kRamLoadRequest, kCpucsAddress, {0x00}).status,
              link::TransferStatus::Completed);
    EXPECT_FALSE(bridge_->CpuHeldInReset());
}

TEST_F(BridgeTest, TheLoaderRunsOnlyFromItsExactImage) {
    Plug({});
    RunLoader({{0x0100, {0x11, 0x22, 0x34}}, {0x0000, {0x02, 0x01, 0x00}}});
    EXPECT_FALSE(bridge_->LoaderRunning());
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 2).status, link::TransferStatus::Stalled);
    RunLoader();
    EXPECT_TRUE(bridge_->LoaderRunning());
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x04B4, 0x8613}));
    // Its own descriptors answer, for the next enumeration.
    const Outcome device = Control(*handle_, {0x80, 6, 0x0100, 0, 18});
    ASSERT_EQ(device.length, 18u);
    EXPECT_EQ(device.bytes[10] | device.bytes[11] << 8, 0x1004);
}

TEST_F(BridgeTest, LoaderWritesAndReadsTheEepromAcrossPages) {
    Plug({});
    RunLoader();
    Bytes data(200);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    EXPECT_EQ(Request(false, kEepromRequest, 50, data).status, link::TransferStatus::Completed);
    EXPECT_EQ(Request(true, kEepromRequest, 50, {}, data.size()).bytes, data);
    const Bytes cells = bridge_->EepromContent();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), cells.begin() + 50));
    EXPECT_EQ(cells[49], 0xFF);
    EXPECT_EQ(cells[250], 0xFF);
}

TEST_F(BridgeTest, WithoutAnEepromEveryByteReadsCd) {
    Plug({.eeprom = std::nullopt});
    RunLoader();
    EXPECT_EQ(Request(false, kEepromRequest, 0, {0xFF, 0xFF}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 5).bytes, Bytes(5, 0xCD));
}

TEST_F(BridgeTest, ACorruptCellKeepsItsByteInverted) {
    Plug({.corruptEepromAddress = 3});
    RunLoader();
    Request(false, kEepromRequest, 0, {1, 2, 3, 4, 5});
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 5).bytes, (Bytes{1, 2, 3, 0xFB, 5}));
}

TEST_F(BridgeTest, AnOldBoardWithANewImageBootsItAfterAPowerCycle) {
    Plug({.eepromContent = BootImageHeader(0xC2, 0x0908, 0x7211)});
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x0908, 0x7211}));
    RunLoader();
    ASSERT_TRUE(bridge_->LoaderRunning());
    // The loader keeps the enumeration it was loaded under.
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x0908, 0x7211}));
    Request(false, kEepromRequest, 0, BootImageHeader(0xC2, 0x0908, 0x7215));
    PowerCycle();
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x0908, 0x7215}));
    EXPECT_FALSE(bridge_->LoaderRunning());
    ASSERT_NE(bridge_->Board(), nullptr);
    EXPECT_EQ(bridge_->Board()->Options().firmware, Firmware::Current);
}

TEST_F(BridgeTest, HoldingTheCpuInResetStopsTheBoardFirmware) {
    Plug({.eepromContent = BootImageHeader(0xC2, 0x0908, 0x7215)});
    EXPECT_EQ(testing::Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x00, 0x00}).status,
              link::TransferStatus::Completed);
    Request(false, kRamLoadRequest, kCpucsAddress, {0x01});
    EXPECT_EQ(testing::Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x00, 0x00}).status,
              link::TransferStatus::Error);
}

TEST_F(BridgeTest, APulledCableLeavesTheBytesThatArrived) {
    Plug({.eepromContent = BootImageHeader(0xC2, 0x0908, 0x7215),
          .cablePulledAfterEepromBytes = 6});
    RunLoader();
    EXPECT_EQ(Request(false, kEepromRequest, 0, {0xFF, 1, 2, 3}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(Request(false, kEepromRequest, 4, {4, 5, 6, 7}).status,
              link::TransferStatus::NoDevice);
    EXPECT_EQ(Request(true, kEepromRequest, 0, {}, 2).status, link::TransferStatus::NoDevice);
    const Bytes cells = bridge_->EepromContent();
    EXPECT_EQ(Bytes(cells.begin(), cells.begin() + 7), (Bytes{0xFF, 1, 2, 3, 4, 5, 0x00}));
    PowerCycle();
    EXPECT_EQ(Identity(), (std::pair<std::uint16_t, std::uint16_t>{0x04B4, 0x8613}));
}

TEST(I2cEepromTest, APageWriteWrapsInsideItsPage) {
    I2cEeprom part(EepromPart::Lc64, {}, std::nullopt);
    EXPECT_EQ(part.Size(), 8192u);
    part.PageWrite(30, Bytes{1, 2, 3, 4});
    EXPECT_EQ(part.Read(30, 2), (Bytes{1, 2}));
    EXPECT_EQ(part.Read(0, 2), (Bytes{3, 4}));
    EXPECT_EQ(part.Read(8191, 2), (Bytes{0xFF, 3}));
}

}  // namespace
}  // namespace velmor8::sim
