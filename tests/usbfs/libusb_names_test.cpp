// Boards by their names through the real libusb backend: each device is named by its port as
// the kernel names it (libusb's bus and port numbers, read from sysfs, hubs included), a serial
// number comes from the device itself, and every tool command with --device reaches the one
// board named and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/tool.h"
#include "link/libusb_backend.h"
#include "session/attached_devices.h"
#include "sim/board_firmware.h"
#include "sim/fx2_bridge.h"
#include "tests/firmware/downloader_world.h"
#include "tests/sim/scratch_directory.h"
#include "tests/support/recording_time_source.h"
#include "tests/usbfs/mocked_usbfs.h"

namespace velmor8::testing::usbfs {
namespace {

TEST(LibusbNames, EachDeviceIsNamedByItsPortAsTheKernelNamesItAndAsksNothingForIt) {
    sim::EmulatedBus bus;
    bus.Plug(std::make_shared<sim::BoardFirmware>(), {4, 2});
    bus.Plug(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{.serialNumber = "VM8-0042"}),
             {1});
    bus.Plug(std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{}), {4, 3, 1});
    MockedUsbfs usbfs(bus);
    link::LibusbBackend libusb;
    link::CUsbDevice device(libusb);

    std::vector<std::string> names;
    for (const session::AttachedDevice& attached : session::ListAttached(device))
        names.push_back(attached.name.busPath);
    // libusb lists them in the order of their places on the bus.
    EXPECT_EQ(names, (std::vector<std::string>{"1-1", "1-4.2", "1-4.3.1"}));
    EXPECT_TRUE(bus.Trace().Entries().empty());

    const std::vector<session::AttachedDevice> named =
        session::DevicesNamed(device, session::ListAttached(device), "VM8-0042");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name.Text(), "1-1 (serial VM8-0042)");
}

struct Ran {
    int status = -1;
    nlohmann::json document;
    std::string err;
};

Ran RunTool(link::UsbBackend& usb, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--json");
    const cli::ParsedInvocation parsed = cli::ParseInvocation(arguments);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console(out, err, in, true, false);
    RecordingTimeSource time;
    Ran ran;
    ran.status = static_cast<int>(cli::RunCommand(parsed.invocation, usb, time, console).status);
    ran.document = nlohmann::json::parse(out.str());
    ran.err = err.str();
    return ran;
}

std::set<sim::DeviceId> DevicesReached(sim::EmulatedBus& bus) {
    std::set<sim::DeviceId> devices;
    for (const sim::TraceEntry& entry : bus.Trace().Entries())
        devices.insert(entry.device);
    return devices;
}

TEST(LibusbNames, EachCommandReachesOnlyTheBoardNamed) {
    sim::EmulatedBus bus;
    const auto first = std::make_shared<sim::BoardFirmware>();
    const auto second = std::make_shared<sim::BoardFirmware>(
        sim::BoardOptions{.dac = sim::DacKind::VmdB, .serialNumber = "VM8-0042"});
    const sim::DeviceId firstId = bus.Plug(first);
    const sim::DeviceId secondId = bus.Plug(second);
    MockedUsbfs usbfs(bus);
    link::LibusbBackend libusb;

    const Ran refused = RunTool(libusb, {"set", "MuteAll=1"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("several boards are attached (1-1 and 1-2)"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(bus.Trace().Entries().empty());

    const Ran set = RunTool(libusb, {"--device", "1-2", "set", "MuteAll=1", "R16=0x12"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.document["board"]["chip"], "VMD-B");
    EXPECT_EQ(DevicesReached(bus), std::set<sim::DeviceId>{secondId});
    EXPECT_EQ(second->DacRegisterContents()[16], 0x12);

    bus.Trace().Clear();
    const Ran volume = RunTool(libusb, {"--device=1-1", "volume", "2", "-10"});
    ASSERT_EQ(volume.status, 0) << volume.err;
    EXPECT_EQ(DevicesReached(bus), std::set<sim::DeviceId>{firstId});
    EXPECT_EQ(first->DacRegisterContents()[1], 20);

    // By its serial number: each board of ours is asked for one (the first has none, so only
    // the second is asked), and the board named is the only one written.
    bus.Trace().Clear();
    const Ran mute = RunTool(libusb, {"--device", "VM8-0042", "mute", "off"});
    ASSERT_EQ(mute.status, 0) << mute.err;
    EXPECT_EQ(DevicesReached(bus), std::set<sim::DeviceId>{secondId});
    EXPECT_EQ(second->DacRegisterContents()[10] & 1, 0);
    EXPECT_EQ(first->DacRegisterContents()[10] & 1, 0);
    EXPECT_EQ(first->DacRegisterContents()[16], 0);
}

TEST(LibusbNames, FirmwareProgramsOnlyTheBridgeNamed) {
    sim::EmulatedBus bus;
    const auto one = std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{});
    const auto other = std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{});
    bus.Plug(one);
    const sim::DeviceId otherId = bus.Plug(other);
    MockedUsbfs usbfs(bus);
    link::LibusbBackend libusb;
    sim::testing::ScratchDirectory scratch;
    const Bytes image = CurrentFirmwareImage();
    const std::filesystem::path file = scratch.Path() / "new.iic";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));

    EXPECT_EQ(RunTool(libusb, {"firmware", file.string(), "--yes"}).status, 2);
    const Ran run = RunTool(libusb, {"--device", "1-2", "firmware", file.string(), "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DevicesReached(bus), std::set<sim::DeviceId>{otherId});
    const Bytes written = other->EepromContent();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin()));
    const Bytes blank = one->EepromContent();
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace
}  // namespace velmor8::testing::usbfs
