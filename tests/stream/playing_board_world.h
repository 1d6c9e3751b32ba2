// A board that plays: the world every stream, playlist and playlist-window test starts from.
// The board sits on the emulated bus with the stream sink the test chose, the device is opened
// as the program opens it, the board protocol is aimed at its endpoints over the recording
// time source and message seam, and the stream state is the one the stream's threads share.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/register_image.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/stream_state.h"
#include "tests/sim/timeline.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::testing {

// Long enough never to matter; a test that needs it has failed.
inline constexpr auto kPatience = std::chrono::seconds(30);

inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct PlayingBoardWorld {
    // By default the board plays its stream in real time at the clock's byte rate, as the
    // real one does, and decodes what it heard.
    explicit PlayingBoardWorld(
        std::shared_ptr<sim::StreamSink> streamSink = std::make_shared<sim::DrainingStreamSink>())
        : sink(std::move(streamSink)),
          player(std::dynamic_pointer_cast<sim::DrainingStreamSink>(sink)),
          board(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, sink)),
          id(bus.Plug(board)),
          device(bus) {
        const auto& endpoints = device.Endpoints();
        protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
        time.PlaceSleepsAmong([this] { return bus.Trace().Recorded(); });
    }

    // The packets, reply reads, stream transfers and waits in the order they happened.
    std::vector<std::string> Timeline() { return testing::Timeline(bus.Trace().Entries(), time); }

    sim::EmulatedBus bus;
    // The board's stream endpoint; player is the same sink when it plays in real time, else
    // null.
    const std::shared_ptr<sim::StreamSink> sink;
    const std::shared_ptr<sim::DrainingStreamSink> player;
    const std::shared_ptr<sim::BoardFirmware> board;
    const sim::DeviceId id;
    link::CUsbDevice device;
    core::ControlState control;
    RecordingTimeSource time;
    RecordingMessages messages;
    link::BoardProtocol protocol{control, time, messages};
    stream::StreamState state;
};

}  // namespace velmor8::testing
