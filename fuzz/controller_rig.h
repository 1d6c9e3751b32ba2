// The controller behind the main window on the emulated bus, as the program runs it, with the
// recording fakes of the window, the message boxes and the clock, and stream dialogs that
// never open. Each rig starts without a settings file, so every run starts alike.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "control/controller.h"
#include "fuzz/fuzz_support.h"
#include "sim/emulated_bus.h"
#include "tests/support/recording_main_view.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::fuzz {

// The stream dialogs as the controller sees them while none is open.
class ClosedStreamDialogs final : public core::StreamControl {
public:
    bool ToneRunning() const override { return false; }
    void OpenToneGenerator() override {}
    void FocusToneGenerator() override {}
    void CloseToneGenerator() override {}
    bool PlaylistOpen() const override { return false; }
    void OpenPlaylist() override {}
    void FocusPlaylist() override {}
    void ClosePlaylist() override {}
    bool FeederFinished() const override { return true; }
    void LockSerialFormat() override {}
    bool SerialFormatLocked() const override { return false; }
    int StreamSampleRate() const override { return 44100; }
    std::optional<bool> ShowJumperNote(core::NoteMode) override { return true; }
};

struct ControllerRig {
    ControllerRig() {
        std::filesystem::create_directories(startDirectory);
        std::filesystem::remove(startDirectory / persist::kConfigFileName);
    }

    control::Controller& Start() {
        session = std::make_unique<session::BoardSession>(
            session::SessionContext{bus, state, time, messages});
        controller = std::make_unique<control::Controller>(
            control::ControllerContext{view, messages, time, *session, streams, startDirectory});
        controller->Start();
        return *controller;
    }

    sim::EmulatedBus bus;
    core::ControlState state;
    testing::RecordingMainView view;
    testing::RecordingMessages messages;
    testing::RecordingTimeSource time;
    ClosedStreamDialogs streams;
    const std::filesystem::path startDirectory = PrivateDirectory() / "start";
    std::unique_ptr<session::BoardSession> session;
    std::unique_ptr<control::Controller> controller;
};

}  // namespace velmor8::fuzz
