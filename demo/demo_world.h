// The demo mode's world: the emulated USB bus with one Velmor8 board that the user plugs,
// unplugs and power-cycles, a stream sink that plays what the board is sent at the programmed
// rate and decodes it, and the optional trace and capture files. Each board stands on the
// model of its USB bridge, as a real one does: it boots what its EEPROM holds, so a firmware
// upgrade runs the whole way, our loader included, and a power cycle boots the new image.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/demo_switches.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "sim/fx2_bridge.h"

namespace velmor8::demo {

// The versions of the firmware that the demo boards come with.
inline constexpr const char* kFactoryFirmwareVersion = "1.0";
inline constexpr const char* kOldFirmwareVersion = "0.9";

// How the board behind the bridge behaves for each board of the command line; None has no
// board.
std::optional<sim::BoardOptions> DemoBoardOptions(DemoBoard board);
// What the board's EEPROM holds when the demo starts: a board firmware image, or nothing at
// all for the blank bridge.
std::vector<std::uint8_t> DemoFactoryImage(DemoBoard board);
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

    sim::EmulatedBus& Bus() { return m_bus; }

    // Plugs the board of this kind in, a board still plugged in is unplugged first. Each kind
    // is one board for the whole demo run, so its EEPROM keeps what was written to it through
    // every unplug and power cycle; it is kept nowhere else.
    void Plug(DemoBoard board);
    void Unplug();

    // The board plugged in now, or nothing.
    std::optional<DemoBoard> PluggedBoard() const { return m_pluggedBoard; }
    // Its id on the bus, 0 when none is plugged in.
    sim::DeviceId PluggedDevice() const { return m_deviceId; }
    const sim::Fx2Bridge* PluggedBridge() const;
    // The board firmware that the plugged bridge booted, or nullptr; it lasts until the next
    // plug.
    const sim::BoardFirmware* Firmware() const;
    sim::DrainingStreamSink& Sink() { return *m_sink; }

    // Every transfer from now on goes to this file as a JSON line. False, with error set,
    // when it cannot be written.
    bool TraceTo(const std::filesystem::path& file, std::string& error);
    // Each stream from now on goes to a WAV file in this directory.
    bool CaptureTo(const std::filesystem::path& directory, std::string& error);

private:
    sim::EmulatedBus m_bus;
    std::shared_ptr<sim::DrainingStreamSink> m_sink;
    // Made at their first plug, kept until the end of the run.
    std::map<DemoBoard, std::shared_ptr<sim::Fx2Bridge>> m_bridges;
    sim::DeviceId m_deviceId = 0;
    std::optional<DemoBoard> m_pluggedBoard;
};

// The world that the demo switches ask for, its trace and capture files opened; nothing,
// with error set, when a file cannot be written. switches.simulate must hold a board.
std::unique_ptr<DemoWorld> OpenDemoWorld(const DemoSwitches& switches, std::string& error);

}  // namespace velmor8::demo
