// A world for controller tests: the emulated bus, a recording main view laid out like the
// real window, the stream dialogs' seam, and a private start directory.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "control/controller.h"
#include "core/main_window_ids.h"
#include "tests/link/board_world.h"
#include "tests/support/recording_main_view.h"

namespace velmor8::testing {

// The stream dialogs as the controller sees them: nothing runs unless a test says so, and
// every call is recorded in the shared log.
class RecordingStreams final : public core::StreamControl {
public:
    explicit RecordingStreams(std::vector<std::string>& log) : m_log(log) {}
    bool ToneRunning() const override { return toneRunning; }
    void OpenToneGenerator() override {
        m_log.push_back("OpenToneGenerator");
        toneRunning = true;
    }
    void FocusToneGenerator() override { m_log.push_back("FocusToneGenerator"); }
    void CloseToneGenerator() override {
        m_log.push_back("CloseToneGenerator");
        toneRunning = false;
    }
    bool PlaylistOpen() const override { return playlistOpen; }
    void OpenPlaylist() override {
        m_log.push_back("OpenPlaylist");
        playlistOpen = true;
    }
    void FocusPlaylist() override { m_log.push_back("FocusPlaylist"); }
    void ClosePlaylist() override {
        m_log.push_back("ClosePlaylist");
        playlistOpen = false;
    }
    bool FeederFinished() const override {
        m_log.push_back("FeederFinished?");
        return feederPolls-- <= 0;
    }
    void LockSerialFormat() override {
        m_log.push_back("LockSerialFormat");
        serialFormatLocked = true;
    }
    bool SerialFormatLocked() const override { return serialFormatLocked; }
    int StreamSampleRate() const override { return sampleRate; }
    std::optional<bool> ShowJumperNote(core::NoteMode mode) override {
        m_log.push_back("JumperNote " + std::to_string(mode));
        return noteAnswer;
    }

    bool toneRunning = false;
    bool playlistOpen = false;
    bool serialFormatLocked = false;
    int sampleRate = 96000;
    // The note's do-not-show-again box when closed with OK; nothing for Escape.
    std::optional<bool> noteAnswer = false;
    mutable int feederPolls = 0;  // polls that still find the feeder running

private:
    std::vector<std::string>& m_log;
};

struct ControllerWorld {
    ControllerWorld() {
        startDirectory = std::filesystem::temp_directory_path() /
                         ("velmor8-controller-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(startDirectory);
        // The template's rows of the three "Register 14/15" buttons, in pixels.
        view.MoveControl(core::IDC_QUANTIZER_SETTINGS, {388, 78});
        view.MoveControl(core::IDC_CHANNEL_REMAPPING, {388, 99});
        view.MoveControl(core::IDC_BANDWIDTH_ROLLOFF, {388, 120});
    }
    ~ControllerWorld() { std::filesystem::remove_all(startDirectory); }

    control::Controller& Start(std::string deviceName = {}) {
        session = std::make_unique<session::BoardSession>(
            session::SessionContext{.usb = board.bus,
                                    .state = board.state,
                                    .time = board.time,
                                    .messages = board.messages,
                                    .deviceName = std::move(deviceName)});
        controller = std::make_unique<control::Controller>(control::ControllerContext{
            view, board.messages, board.time, *session, streams, startDirectory});
        controller->Start();
        return *controller;
    }

    // Register blocks (34 or 36 bytes to the DAC) the boards received so far.
    std::vector<Bytes> BlocksSent(sim::DeviceId device = 0) {
        std::vector<Bytes> blocks;
        for (const Bytes& packet : board.CommandsSent(device)) {
            if (packet.size() >= 34 && packet[1] == 0x90)
                blocks.push_back(packet);
        }
        return blocks;
    }
    std::size_t BlockCount() { return BlocksSent().size(); }

    void SaveSettings(const persist::ConfigRecord& record) {
        ASSERT_TRUE(persist::SaveConfiguration(startDirectory, record));
    }

    BoardWorld board;
    RecordingMainView view;
    std::vector<std::string> log;
    RecordingStreams streams{log};
    std::filesystem::path startDirectory;
    std::unique_ptr<session::BoardSession> session;
    std::unique_ptr<control::Controller> controller;
};

}  // namespace velmor8::testing
