// A file of any content added to the playlist and played to an emulated board: the playlist
// opens it as the audio file it claims to be, sets the board's clock to its rate and streams
// it to its end. Files of an odd length play with "Force 2 Channel" on, so both ways of
// spreading the channels meet every kind of file.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "sim/board_firmware.h"
#include "sim/emulated_bus.h"
#include "stream/playlist.h"
#include "stream/windowless_playlist_view.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

using namespace velmor8;

namespace {

struct PlayingWorld {
    PlayingWorld() {
        const auto& endpoints = device.Endpoints();
        protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
    }

    sim::EmulatedBus bus;
    const sim::DeviceId board = bus.Plug(std::make_shared<sim::BoardFirmware>());
    link::CUsbDevice device{bus};
    core::ControlState control;
    testing::RecordingTimeSource time;
    testing::RecordingMessages messages;
    link::BoardProtocol protocol{control, time, messages};
    stream::StreamState state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInputFile("track.wav", {data, size}).string();
    PlayingWorld world;
    stream::WindowlessPlaylistView view;
    view.Offer(path);
    stream::SharedValue forceTwoChannel{static_cast<std::int32_t>(size % 2)};
    std::atomic<bool> ended = false;
    stream::Playlist playlist({world.state, world.control, world.protocol, world.time,
                               world.messages, view, forceTwoChannel, [&](int) { ended = true; }});

    playlist.AddFiles();
    fuzz::Expect(playlist.Count() == 1, "a .wav file is listed whatever it holds");
    view.SelectRow(0);
    playlist.PlaySelected();
    const bool played = playlist.Running();
    fuzz::Expect(played == world.messages.Texts().empty(),
                 "a track either plays or the user is told why it cannot");
    // A file whose header promises more than it holds ends early; libFuzzer's time-out
    // catches a track that never ends.
    while (played && !ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    playlist.Close();
    fuzz::Expect(world.state.FeederFinished.IsSet(), "the stream has ended once the window closes");
    return 0;
}
