// Everything the program reads from a device, from a device that answers anything: the first
// input byte picks the identity it claims (the board's current or old firmware, the blank
// bridge, our loader, or whatever its descriptor says), the rest is its script (see
// sim/hostile_device.h). The program meets it as it meets a board: discovery and connection,
// the chip probe, the channel offsets, register blocks, the detect timer, direct register
// access, a device change, shutdown; then the firmware downloader lists it, reading its name
// and version string.
#include <array>
#include <span>

#include "core/main_window_ids.h"
#include "firmware/downloader.h"
#include "fuzz/controller_rig.h"
#include "link/device_discovery.h"
#include "link/usb_identities.h"
#include "sim/hostile_device.h"

using namespace velmor8;

namespace {

struct Identity {
    std::uint16_t vendorId;
    std::uint16_t productId;
};
constexpr std::array<Identity, 4> kClaimedIdentities{{
    {link::kBoardVendorId, link::kCurrentFirmwareProductId},
    {link::kBoardVendorId, link::kOldFirmwareProductId},
    {link::kBridgeVendorId, link::kBlankBridgeProductId},
    {link::kBridgeVendorId, link::kLoaderProductId},
}};
constexpr std::size_t kVendorIdOffset = 8;
constexpr std::size_t kProductIdOffset = 10;

void Claim(link::DeviceDescriptorBytes& descriptor, const Identity& identity) {
    descriptor[kVendorIdOffset] = static_cast<std::uint8_t>(identity.vendorId & 0xFF);
    descriptor[kVendorIdOffset + 1] = static_cast<std::uint8_t>(identity.vendorId >> 8);
    descriptor[kProductIdOffset] = static_cast<std::uint8_t>(identity.productId & 0xFF);
    descriptor[kProductIdOffset + 1] = static_cast<std::uint8_t>(identity.productId >> 8);
}

// The downloader's reports during a run; listing the devices sends none.
class NoReports final : public firmware::ReportChannel {
public:
    void Send(const firmware::DownloadReport&) override {}
    void Post(const firmware::DownloadReport&) override {}
};

void ExpectTruthfulConnectionLine(const fuzz::ControllerRig& rig, control::Controller& controller) {
    // Without a board, a blank bridge that the last search met is named instead; a board
    // that let a transfer run out its give-up time is named as not answering.
    std::string line = link::ConnectionLineText(controller.IsConnected(), rig.state.ChipType);
    if (controller.Session().BoardDoesNotAnswer())
        line = link::kNotAnsweringText;
    else if (!controller.IsConnected() && controller.Session().LastSearch().blankBridgeSeen)
        line = link::kBlankBridgeText;
    fuzz::Expect(!controller.Session().BoardDoesNotAnswer() || !controller.IsConnected(),
                 "a board that does not answer is not connected");
    fuzz::Expect(rig.view.Text(core::IDC_STATUS_LINE) == line,
                 "the connection line says what the controller knows");
    fuzz::Expect(!controller.BoardUsable() || controller.IsConnected(),
                 "a usable board is a connected one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    sim::HostileScript script = sim::ReadHostileScript(std::span(data + 1, size - 1));
    // One choice past the table: the identity the script's own descriptor gives.
    const std::size_t claimed = data[0] % (kClaimedIdentities.size() + 1);
    if (claimed < kClaimedIdentities.size())
        Claim(script.descriptor, kClaimedIdentities[claimed]);

    fuzz::ControllerRig rig;
    rig.bus.Plug(std::make_shared<sim::HostileDevice>(std::move(script)));
    control::Controller& controller = rig.Start();
    ExpectTruthfulConnectionLine(rig, controller);
    // The window ticks only while the detect timer runs: while a connected DAC is unknown.
    if (rig.view.m_timerPeriod)
        controller.OnTimer();
    controller.OnVolumeSlider(0, 128);
    controller.OnReadRegister();
    controller.OnWriteRegister();
    controller.OnDeviceChange(link::kDeviceNodesChanged);
    ExpectTruthfulConnectionLine(rig, controller);
    controller.Shutdown();

    NoReports reports;
    firmware::Downloader downloader(rig.bus, firmware::FirmwareFile{}, reports);
    downloader.FillList();
    for (int row = 0; row < downloader.Count(); ++row) {
        const firmware::DeviceRow& listed = downloader.Rows()[static_cast<std::size_t>(row)];
        fuzz::Expect(listed.name.size() <= 16, "a listed name fits its column");
        fuzz::Expect(!listed.version.empty(), "every row shows a version or says why not");
    }
    return 0;
}
