// The downloader's faults through real libusb control transfers, as on the emulated bus: a
// bridge taken away at every step of its programming, by a pulled cable or a power cycle; no
// EEPROM; an EEPROM cell that does not keep what it is given; power lost inside a write cycle
// of the EEPROM's first page. The row says what happened, and the bridge stays one that can
// be programmed again. (A stalled transfer at each step is in libusb_urb_sweep_test.cpp.)
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "firmware/downloader.h"
#include "link/libusb_backend.h"
#include "tests/firmware/downloader_steps.h"
#include "tests/firmware/downloader_world.h"
#include "tests/stream/playing_board_world.h"
#include "tests/usbfs/mocked_usbfs.h"

namespace velmor8::testing::usbfs {
namespace {

// The downloader's world with the program on libusb over a mocked usbfs that carries the
// bus; every change to the bus is heard by libusb before the world goes on.
struct UsbfsDownloaderWorld {
    UsbfsDownloaderWorld() : usbfs(world.bus) {
        libusb.emplace();
        libusb->SetDeviceChangeCallback([this] { ++heard; });
        world.backend = &*libusb;
        world.settle = [this] {
            EXPECT_TRUE(WaitFor([&] { return heard.load() >= usbfs.Announced(); }));
        };
    }
    ~UsbfsDownloaderWorld() {
        world.settle = {};
        libusb->SetDeviceChangeCallback({});
    }
    UsbfsDownloaderWorld(const UsbfsDownloaderWorld&) = delete;
    UsbfsDownloaderWorld& operator=(const UsbfsDownloaderWorld&) = delete;

    DownloaderWorld world;
    MockedUsbfs usbfs;
    std::optional<link::LibusbBackend> libusb;
    std::atomic<int> heard = 0;
};

class LibusbUnplugAtStep : public ::testing::TestWithParam<std::tuple<Step, Removal>> {};

TEST_P(LibusbUnplugAtStep, EndsTruthfullyAndTheBridgeTakesTheFileNextTime) {
    UsbfsDownloaderWorld usbfs;
    ExpectTheStepEndsTruthfully(usbfs.world, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, LibusbUnplugAtStep,
                         ::testing::Combine(::testing::ValuesIn(Steps()),
                                            ::testing::Values(Removal::Unplug,
                                                              Removal::PowerCycle)),
                         StepTestName);

// Each row ends as its bridge makes it, twice over; power-cycled, each bridge is what its
// EEPROM holds: one without an EEPROM is blank, one whose EEPROM did not keep the file boots
// blank too (never the damaged image), and both can be tried again.
TEST(LibusbDownloaderFaults, NoEepromAndAReadBackThatDiffersAreToldAndLeaveBlankBridges) {
    UsbfsDownloaderWorld usbfs;
    DownloaderWorld& world = usbfs.world;
    sim::BridgeOptions none;
    none.eeprom = std::nullopt;
    world.PlugBridge(none);
    sim::BridgeOptions damaged = OldBoard();
    damaged.corruptEepromAddress = 1234;
    world.PlugBridge(damaged);
    const Bytes file = CurrentFirmwareImage();
    const auto downloader = world.MakeDownloader(file);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(downloader->Rows()[0].status, firmware::kEepromNotFoundText);
        EXPECT_EQ(downloader->Rows()[1].status, firmware::kVerificationFailedText);
        EXPECT_EQ(world.bridges[1]->EepromContent()[0], 0xFF);
        for (std::size_t bridge = 0; bridge < 2; ++bridge)
            world.Remove(bridge, Removal::PowerCycle);
        downloader->OnDeviceChange();
        ASSERT_EQ(downloader->Count(), 2);
        EXPECT_EQ(downloader->Rows()[0].status, kBlankStatus);
        EXPECT_EQ(downloader->Rows()[1].status, kBlankStatus);
        EXPECT_EQ(world.bridges[1]->Board(), nullptr);
    }
}

// The cut that the write order is for, through libusb: whatever a cut cycle of the first page
// leaves, the bridge comes up as its old image, whole, or blank, and takes the file next time.
TEST(LibusbDownloaderFaults, APowerCutInTheFirstPageLeavesTheOldImageOrABlankBridge) {
    const Bytes file = CurrentFirmwareImage(kFileLength);
    for (const int cycle : {1, 2}) {
        SCOPED_TRACE(cycle);
        UsbfsDownloaderWorld usbfs;
        DownloaderWorld& world = usbfs.world;
        sim::BridgeOptions old = OldBoard();
        // Every byte of the cycle but the first took its new value.
        old.powerCutInWriteCycle = sim::BridgeOptions::PowerCut{cycle, ~std::uint64_t{1}};
        const auto bridge = world.PlugBridge(old);
        const auto downloader = world.MakeDownloader(file);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(downloader->Rows()[0].status, firmware::kVerificationFailedText);
        world.Remove(0, Removal::PowerCycle);
        downloader->OnDeviceChange();
        EXPECT_EQ(downloader->Rows()[0].status, cycle == 1 ? kOldStatus : kBlankStatus);
        if (cycle == 1) {
            EXPECT_TRUE(StartsWith(bridge->EepromContent(), OldFirmwareImage()));
        }
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(downloader->Rows()[0].state, firmware::RowState::Finished);
        world.Remove(0, Removal::PowerCycle);
        downloader->OnDeviceChange();
        EXPECT_EQ(downloader->Rows()[0].status, kRunningStatus);
    }
}

}  // namespace
}  // namespace velmor8::testing::usbfs
