// The demo mode's world: the emulated USB bus with the Velmor8 boards of the command line, each
// in a port of its own that the user plugs, unplugs and power-cycles, a stream sink that plays
// what a board is sent at the programmed rate and decodes it (one for all of them: a program
// streams to one board at a time), and the optional trace and capture files. Each board stands
// on the model of its USB bridge, as a real one does: it boots what its EEPROM holds, so a
// firmware upgrade runs the whole way, our loader included, and a power cycle boots the new
// image.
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
    // Plugs the boards the command line named, the first into port 1 of the root hub, the
    // next into port 2 and so on. Without any there is one port, empty.
    explicit DemoWorld(const std::vector<DemoBoard>& boards);
    // One board, or an empty port for None.
    explicit DemoWorld(DemoBoard initialBoard);
    ~DemoWorld();
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    sim::EmulatedBus& Bus() { return m_bus; }

    // The ports the boards go into, from 0; each has its name on the bus.
    int Ports() const { return static_cast<int>(m_ports.size()); }
    std::string PortName(int port) const;

    // Plugs the board of this kind into the port, a board still plugged in there is unplugged
    // first. Each kind is one board for the whole demo run in each port, so its EEPROM keeps
    // what was written to it through every unplug and power cycle; it is kept nowhere else.
    void Plug(DemoBoard board, int port = 0);
    void Unplug(int port = 0);

    // The board plugged into the port now, or nothing.
    std::optional<DemoBoard> PluggedBoard(int port = 0) const { return At(port).plugged; }
    // Its id on the bus, 0 when none is plugged in.
    sim::DeviceId PluggedDevice(int port = 0) const { return At(port).deviceId; }
    const sim::Fx2Bridge* PluggedBridge(int port = 0) const;
    // The board firmware that the plugged bridge booted, or nullptr; it lasts until the next
    // plug.
    const sim::BoardFirmware* Firmware(int port = 0) const;
    sim::DrainingStreamSink& Sink() { return *m_sink; }

    // Every transfer from now on goes to this file as a JSON line. False, with error set,
    // when it cannot be written.
    bool TraceTo(const std::filesystem::path& file, std::string& error);
    // Each stream from now on goes to a WAV file in this directory.
    bool CaptureTo(const std::filesystem::path& directory, std::string& error);

private:
    struct Port {
        // Made at their first plug, kept until the end of the run.
        std::map<DemoBoard, std::shared_ptr<sim::Fx2Bridge>> bridges;
        sim::DeviceId deviceId = 0;
        std::optional<DemoBoard> plugged;
    };
    const Port& At(int port) const { return m_ports.at(static_cast<std::size_t>(port)); }

    sim::EmulatedBus m_bus;
    std::shared_ptr<sim::DrainingStreamSink> m_sink;
    std::vector<Port> m_ports;
};

// The world that the demo switches ask for, its trace and capture files opened; nothing,
// with error set, when a file cannot be written. switches.simulate must hold a list of boards.
std::unique_ptr<DemoWorld> OpenDemoWorld(const DemoSwitches& switches, std::string& error);

}  // namespace velmor8::demo
