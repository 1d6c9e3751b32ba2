// The demo mode's world: the emulated USB bus with one Velmor8 board model that the user
// plugs, unplugs and power-cycles, a stream sink that plays what the board is sent at the
// programmed rate and decodes it, and the optional trace and capture files.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "demo/demo_switches.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"

namespace velmor8::demo {

// How the board model behaves for each board of the command line; None has no board.
std::optional<sim::BoardOptions> DemoBoardOptions(DemoBoard board);
// What the emulated board window calls the board.
std::string DemoBoardName(DemoBoard board);

// Lives on the user-interface thread; only the bus and the sink are touched by other
// threads, and they guard themselves.
class DemoWorld {
public:
    // Plugs the board the command line named, if any.
    explicit DemoWorld(DemoBoard initialBoard);
    ~DemoWorld();
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    link::UsbBackend& Bus() { return m_bus; }

    // Plugs a board of this kind in; a board still plugged in is unplugged first.
    void Plug(DemoBoard board);
    void Unplug();

    // The board plugged in now, or nothing.
    std::optional<DemoBoard> PluggedBoard() const { return m_pluggedBoard; }
    const sim::BoardFirmware* Firmware() const { return m_firmware.get(); }
    sim::DrainingStreamSink& Sink() { return *m_sink; }

    // Every transfer from now on goes to this file as a JSON line. False, with error set,
    // when it cannot be written.
    bool TraceTo(const std::filesystem::path& file, std::string& error);
    // Each stream from now on goes to a WAV file in this directory.
    bool CaptureTo(const std::filesystem::path& directory, std::string& error);

private:
    sim::EmulatedBus m_bus;
    std::shared_ptr<sim::DrainingStreamSink> m_sink;
    std::shared_ptr<sim::BoardFirmware> m_firmware;
    sim::DeviceId m_deviceId = 0;
    std::optional<DemoBoard> m_pluggedBoard;
};

// The world that the demo switches ask for, its trace and capture files opened; nothing,
// with error set, when a file cannot be written. switches.simulate must hold a board.
std::unique_ptr<DemoWorld> OpenDemoWorld(const DemoSwitches& switches, std::string& error);

}  // namespace velmor8::demo
