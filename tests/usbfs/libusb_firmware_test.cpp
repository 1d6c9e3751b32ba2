// A firmware upgrade through real libusb control transfers: an old-firmware board, a blank
// bridge and a board with current firmware get our loader into RAM and the file into their
// EEPROMs, with the same requests as on the emulated bus; power-cycled, they boot the new
// image and the program connects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "firmware/downloader.h"
#include "sim/fx2_bridge.h"
#include "tests/firmware/downloader_world.h"
#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

constexpr std::uint8_t kVendorRequest = 0x40;
constexpr std::uint8_t kRequestTypeMask = 0x60;

// Every vendor request on endpoint 0 (the chip's RAM load and our loader's EEPROM request),
// as the trace writes it, without the time and the device's number.
std::vector<std::string> VendorRequests(sim::EmulatedBus& bus) {
    std::vector<std::string> requests;
    for (sim::TraceEntry entry : bus.Trace().Entries()) {
        if (entry.setup && (entry.setup->bmRequestType & kRequestTypeMask) == kVendorRequest) {
            entry.timeUs = 0;
            entry.device = 0;
            requests.push_back(sim::ToJsonLine(entry));
        }
    }
    return requests;
}

TEST(LibusbFirmware, OldNewAndBlankBridgesAreProgrammedAndBootTheNewImageAfterAPowerCycle) {
    // Longer than one control transfer may carry on Linux, so it moves in pieces.
    const Bytes file = CurrentFirmwareImage(10'000);
    const std::vector<sim::BridgeOptions> bridges{DownloaderWorld::Booting(0x0908, 0x7211),
                                                  sim::BridgeOptions{},
                                                  DownloaderWorld::Booting(0x0908, 0x7215)};

    // The same run on the emulated bus.
    DownloaderWorld emulated;
    for (const sim::BridgeOptions& options : bridges)
        emulated.PlugBridge(options);
    const auto emulatedRun = emulated.MakeDownloader(file);
    ASSERT_TRUE(emulatedRun->Start());
    emulated.pump.RunToEnd(*emulatedRun);

    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    world.UnplugBoard();
    std::vector<std::shared_ptr<sim::Fx2Bridge>> plugged;
    std::vector<sim::DeviceId> ids;
    for (const sim::BridgeOptions& options : bridges) {
        plugged.push_back(std::make_shared<sim::Fx2Bridge>(options));
        ids.push_back(world.bus.Plug(plugged.back()));
    }
    // The window connects to the board with current firmware and asks nothing about the old
    // one; its "Firmware" button opens the downloader.
    usbfs.Start();
    world.ExpectBoardWithKnownDac();
    EXPECT_EQ(world.view.m_oldFirmwarePosts, 0);

    ReportPump pump;
    {
        firmware::Downloader downloader(*usbfs.libusb, firmware::FirmwareFile{file}, pump);
        downloader.FillList();
        ASSERT_EQ(downloader.Count(), 3);
        EXPECT_EQ(downloader.Rows()[0].status, "Old velmor8");
        EXPECT_EQ(downloader.Rows()[0].name, "Velmor8");
        EXPECT_EQ(downloader.Rows()[1].status, "Blank");
        EXPECT_EQ(downloader.Rows()[2].status, "Running velmor8");
        // The running board's version, from its string descriptor through libusb.
        EXPECT_EQ(downloader.Rows()[2].version, "1.0");
        ASSERT_TRUE(downloader.Start());
        pump.RunToEnd(downloader);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(downloader.Rows()[row].status, "Finished, need power cycle") << row;
            EXPECT_EQ(downloader.Rows()[row].status, emulatedRun->Rows()[row].status) << row;
        }
    }
    // CPU held, loader loaded and started, the EEPROM probed, written in pieces of at most
    // 4096 bytes with its first byte last and read back: request for request as on the
    // emulated bus.
    const std::vector<std::string> requests = VendorRequests(world.bus);
    EXPECT_EQ(requests, VendorRequests(emulated.bus));
    EXPECT_GT(requests.size(), 2 * (firmware::LoaderImage().size() + 6));
    for (const auto& bridge : plugged) {
        const Bytes cells = bridge->EepromContent();
        EXPECT_TRUE(std::equal(file.begin(), file.end(), cells.begin()));
    }

    // The window connects again once the dialog has closed: the bridges run the loader until
    // they are power-cycled, so the board's DAC does not answer.
    world.controller->ReconnectBoard();
    EXPECT_EQ(world.view.Text(core::IDC_STATUS_LINE), kDetectingLine);

    // Power-cycled one after the other, each bridge leaves and comes back as the board with
    // current firmware; the window, idle, handles each event as it comes.
    for (std::size_t bridge = 0; bridge < plugged.size(); ++bridge) {
        world.AfterTheEvent([&] { ASSERT_TRUE(world.bus.Unplug(ids[bridge])); });
        world.DeliverDeviceChanges();
        world.AfterTheEvent([&] { ids[bridge] = world.bus.Plug(plugged[bridge]); });
        world.DeliverDeviceChanges();
    }
    world.ExpectBoardWithKnownDac();
    const std::shared_ptr<sim::BoardFirmware> booted = plugged[0]->Board();
    ASSERT_NE(booted, nullptr);
    EXPECT_EQ(booted->DeviceDescriptor()[10], 0x15);  // idProduct 0x7215
    // It is the first board that the program holds, and its DAC has the program's image.
    const sim::DacRegisters dac = booted->DacRegisterContents();
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(dac[r], world.state.RegisterImage[r] & 0xFF) << "register " << r;
    EXPECT_TRUE(world.messages.Texts().empty());
}

}  // namespace
}  // namespace velmor8::testing::usbfs
