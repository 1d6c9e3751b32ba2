// A world for the board link tests: an emulated bus with boards on it, the control state,
// and the seams' fakes. Tests read what the boards received from the bus's trace.
#pragma once

#include <memory>
#include <vector>

#include "core/register_image.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "sim/board_firmware.h"
#include "sim/emulated_bus.h"
#include "tests/sim/timeline.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::testing {

using Bytes = std::vector<std::uint8_t>;

struct BoardWorld {
    BoardWorld() {
        time.PlaceSleepsAmong([this] { return bus.Trace().Recorded(); });
    }

    sim::EmulatedBus bus;
    core::ControlState state;
    RecordingTimeSource time;
    RecordingMessages messages;

    // The packets, reply reads, stream transfers and waits in the order they happened.
    std::vector<std::string> Timeline() { return testing::Timeline(bus.Trace().Entries(), time); }

    std::shared_ptr<sim::BoardFirmware> PlugBoard(sim::BoardOptions options = {}) {
        auto board = std::make_shared<sim::BoardFirmware>(std::move(options));
        ids.push_back(bus.Plug(board));
        return board;
    }

    // Every packet the host sent on the command endpoint, oldest first.
    std::vector<Bytes> CommandsSent(sim::DeviceId device = 0) {
        std::vector<Bytes> packets;
        for (const sim::TraceEntry& entry : bus.Trace().Entries()) {
            if (entry.endpoint == sim::kCommandEndpoint && !entry.in &&
                (device == 0 || entry.device == device)) {
                packets.push_back(entry.bytes);
            }
        }
        return packets;
    }

    std::vector<sim::DeviceId> ids;
};

// One board on the bus, opened, with its endpoints handed to the protocol as discovery
// would hand them.
struct LinkedBoard {
    explicit LinkedBoard(sim::BoardOptions options = {})
        : board(world.PlugBoard(std::move(options))), device(world.bus) {
        const auto& list = device.Endpoints();
        protocol.SetEndpoints(
            {list[1], device.InterruptInEndpoint(), list.size() > 3 ? list[3] : nullptr});
    }

    BoardWorld world;
    std::shared_ptr<sim::BoardFirmware> board;
    link::CUsbDevice device;
    link::BoardProtocol protocol{world.state, world.time, world.messages};
};

// 34 bytes (36 with register 16): length, the DAC's address and (index, value) pairs.
inline Bytes RegisterBlock(const core::RegisterImage& image, int count) {
    Bytes block{static_cast<std::uint8_t>(2 + 2 * count), 0x90};
    for (int i = 0; i < count; ++i) {
        block.push_back(static_cast<std::uint8_t>(i));
        block.push_back(static_cast<std::uint8_t>(image[i] & 0xFF));
    }
    return block;
}

}  // namespace velmor8::testing
