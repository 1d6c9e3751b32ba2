// A world for playlist tests: a board on the emulated bus that plays its stream in real time
// and decodes what it heard, the device opened as the program opens it, and a Playlist whose
// window is a recording view. A finished track is only counted here; the test answers it with
// Next, as the window does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/playlist.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::testing {

// Long enough never to matter; a test that needs it has failed.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RecordingPlaylistView final : public stream::PlaylistView {
public:
    void SetStatus(std::string_view text) override { status = text; }
    void ShowPlaying(bool on) override { playing = on; }
    void ShowPaused(bool on) override { paused = on; }
    void AppendRow(std::string_view text) override { rows.emplace_back(text); }
    void SetRowText(int row, std::string_view text) override {
        rows.at(static_cast<std::size_t>(row)) = text;
    }
    void DeleteLastRow() override {
        rows.pop_back();
        if (selected && *selected >= static_cast<int>(rows.size()))
            selected.reset();
    }
    std::optional<int> SelectedRow() const override { return selected; }
    void SelectRow(int row) override { selected = row; }
    void BringToTop() override { ++raised; }
    std::vector<std::string> ChooseAudioFiles() override { return std::exchange(toChoose, {}); }

    std::string status;
    bool playing = false;
    bool paused = false;
    std::vector<std::string> rows;
    std::optional<int> selected;
    int raised = 0;
    std::vector<std::string> toChoose;  // what the next open-file dialog returns
};

class PlaylistWorld {
public:
    PlaylistWorld()
        : player(std::make_shared<sim::DrainingStreamSink>()),
          board(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, player)),
          id(bus.Plug(board)),
          device(bus) {
        const auto& endpoints = device.Endpoints();
        protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
        player->Heard().Record(kRecordLimit);
    }

    void Add(std::vector<std::string> paths) {
        view.toChoose = std::move(paths);
        playlist.AddFiles();
    }

    bool WaitForTrackEnd(int ends = 1) {
        return WaitUntil([&] { return tracksEnded.load() >= ends; });
    }

    // Stops the stream and returns every frame the board heard since the last call.
    std::vector<sim::Frame> HeardAfterStop() {
        playlist.StopStream();
        EXPECT_TRUE(player->WaitUntilIdle(std::chrono::seconds(30)));
        std::vector<sim::Frame> heard = player->Heard().RecordedFrames();
        player->Heard().Record(kRecordLimit);
        return heard;
    }

    static constexpr std::size_t kRecordLimit = 1 << 20;

    sim::EmulatedBus bus;
    const std::shared_ptr<sim::DrainingStreamSink> player;
    const std::shared_ptr<sim::BoardFirmware> board;
    const sim::DeviceId id;
    link::CUsbDevice device;
    core::ControlState control;
    RecordingTimeSource time;
    RecordingMessages messages;
    link::BoardProtocol protocol{control, time, messages};
    stream::StreamState state;
    stream::SharedValue forceTwoChannel{0};
    RecordingPlaylistView view;
    std::atomic<int> tracksEnded = 0;
    stream::Playlist playlist{{state, control, protocol, time, messages, view, forceTwoChannel,
                               [this] { ++tracksEnded; }}};
};

}  // namespace velmor8::testing
