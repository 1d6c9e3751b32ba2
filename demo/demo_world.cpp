#include "demo/demo_world.h"

#include <algorithm>

#include "link/usb_identities.h"
#include "sim/board_firmware_image.h"

namespace velmor8::demo {
namespace {

// The DAC of the "detecting" board ignores its first four probes and answers the fifth.
constexpr int kLateAnswerProbe = 5;

}  // namespace

std::optional<sim::BoardOptions> DemoBoardOptions(DemoBoard board) {
    switch (board) {
        // The firmware that runs follows the EEPROM's image, whatever the board behind it.
        case DemoBoard::VmdA:
        case DemoBoard::OldFirmware:
        case DemoBoard::Blank:
            return sim::BoardOptions{.dac = sim::DacKind::VmdA};
        case DemoBoard::VmdB:
            return sim::BoardOptions{.dac = sim::DacKind::VmdB};
        case DemoBoard::Detecting:
            return sim::BoardOptions{.dac = sim::DacKind::VmdA,
                                     .answerFromProbe = kLateAnswerProbe};
        case DemoBoard::None:
            break;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> DemoFactoryImage(DemoBoard board) {
    switch (board) {
        case DemoBoard::VmdA:
        case DemoBoard::VmdB:
        case DemoBoard::Detecting:
            return sim::BoardFirmwareImage(link::kCurrentFirmwareProductId,
                                           kFactoryFirmwareVersion);
        case DemoBoard::OldFirmware:
            return sim::BoardFirmwareImage(link::kOldFirmwareProductId, kOldFirmwareVersion);
        case DemoBoard::Blank:
        case DemoBoard::None:
            break;
    }
    return {};
}

std::string DemoBoardName(DemoBoard board) {
    switch (board) {
        case DemoBoard::VmdA:
            return "VMD-A board";
        case DemoBoard::VmdB:
            return "VMD-B board";
        case DemoBoard::Detecting:
            return "VMD-A board, DAC answers late";
        case DemoBoard::OldFirmware:
            return "Board shipped with old firmware";
        case DemoBoard::Blank:
            return "Board shipped with a blank EEPROM";
        case DemoBoard::None:
            break;
    }
    return "No board";
}

DemoWorld::DemoWorld(const std::vector<DemoBoard>& boards)
    : m_sink(std::make_shared<sim::DrainingStreamSink>()),
      m_ports(std::max<std::size_t>(boards.size(), 1)) {
    // The demo may run for hours: the trace goes to its file only, never into memory.
    m_bus.Trace().SetKeepInMemory(false);
    for (std::size_t port = 0; port < boards.size(); ++port)
        Plug(boards[port], static_cast<int>(port));
}

DemoWorld::DemoWorld(DemoBoard initialBoard)
    : DemoWorld(initialBoard == DemoBoard::None ? std::vector<DemoBoard>{}
                                                : std::vector<DemoBoard>{initialBoard}) {}

DemoWorld::~DemoWorld() {
    m_bus.Trace().StopStreaming();
}

std::string DemoWorld::PortName(int port) const {
    return std::to_string(sim::EmulatedBus::kBusNumber) + "-" + std::to_string(port + 1);
}

void DemoWorld::Plug(DemoBoard board, int port) {
    const std::optional<sim::BoardOptions> options = DemoBoardOptions(board);
    if (!options)
        return;
    Unplug(port);
    Port& place = m_ports.at(static_cast<std::size_t>(port));
    std::shared_ptr<sim::Fx2Bridge>& bridge = place.bridges[board];
    if (!bridge) {
        bridge = std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{
            .eepromContent = DemoFactoryImage(board), .board = *options, .streamSink = m_sink});
    }
    place.plugged = board;
    place.deviceId = m_bus.Plug(bridge, {port + 1});
}

void DemoWorld::Unplug(int port) {
    Port& place = m_ports.at(static_cast<std::size_t>(port));
    if (!place.plugged)
        return;
    m_bus.Unplug(place.deviceId);
    place.plugged.reset();
    place.deviceId = 0;
}

const sim::Fx2Bridge* DemoWorld::PluggedBridge(int port) const {
    const Port& place = At(port);
    return place.plugged ? place.bridges.at(*place.plugged).get() : nullptr;
}

const sim::BoardFirmware* DemoWorld::Firmware(int port) const {
    const sim::Fx2Bridge* bridge = PluggedBridge(port);
    // The bridge keeps the firmware it booted until its next power-on, which only a plug
    // brings.
    return bridge ? bridge->Board().get() : nullptr;
}

bool DemoWorld::TraceTo(const std::filesystem::path& file, std::string& error) {
    if (m_bus.Trace().StreamTo(file))
        return true;
    error = "cannot write the trace file " + file.string();
    return false;
}

bool DemoWorld::CaptureTo(const std::filesystem::path& directory, std::string& error) {
    sim::HeardAudio& heard = m_sink->Heard();
    if (heard.CaptureTo(directory))
        return true;
    error = heard.Summary().captureError;
    return false;
}

std::unique_ptr<DemoWorld> OpenDemoWorld(const DemoSwitches& switches, std::string& error) {
    auto world = std::make_unique<DemoWorld>(*switches.simulate);
    if (!switches.traceFile.empty() && !world->TraceTo(switches.traceFile, error))
        return nullptr;
    if (!switches.captureDirectory.empty() && !world->CaptureTo(switches.captureDirectory, error))
        return nullptr;
    return world;
}

}  // namespace velmor8::demo
