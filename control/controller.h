// The controller behind the main window: it turns every user action into a change of the
// register image, keeps the controls consistent with the image, decides when the image goes
// to the board, and runs start-up and shutdown. Everything here runs on the user-interface
// thread.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "control/main_view.h"
#include "core/lock_trims_animation.h"
#include "core/presets.h"
#include "core/register_image.h"
#include "core/stream_control.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/board_protocol.h"
#include "link/device_discovery.h"
#include "link/usb_device.h"
#include "persist/config_file.h"
#include "session/board_session.h"

namespace velmor8::control {

inline constexpr int kDetectTimerId = 1;

// Where everything the controller works with comes from; the application makes one of
// each, tests their own. The image the controller edits is the session's.
struct ControllerContext {
    MainView& view;
    core::UserMessages& messages;
    core::TimeSource& time;
    session::BoardSession& session;
    core::StreamControl& streams;
    std::filesystem::path startDirectory;
};

class Controller final : private session::SessionObserver {
public:
    explicit Controller(const ControllerContext& context);
    ~Controller() override;

    // Start-up, once the window's controls exist.
    void Start();
    // Shutdown, on "Close" and on the window's close request.
    void Shutdown();

    // User actions. Channel and pair numbers are 0-based.
    void OnVolumeSlider(int channel, int position);
    void OnThresholdSlider(int position);
    void OnTimeSlider(int position);
    void OnPolarityBox();
    void OnMuteDacs();
    void OnLockTrims(int pair);
    void OnLockAllTrims();
    void OnPageButton(int page);  // input settings pages 1 to 7
    void OnAutomuteViewSwitch();
    void OnPreset(core::Preset preset);
    void OnWriteRegister();
    void OnReadRegister();
    void OnListRegisters();
    void OnRegisterListClosed() { m_registerListOpen = false; }
    void OnToggleAdvanced();
    // "Stream Audio" and "Stream Tone": after the checks, open the playlist or the tone
    // generator with the input switched to serial.
    void OnStreamAudio();
    void OnStreamTone();

    // Window messages.
    bool OnDeviceChange(int eventCode) { return m_session.OnDeviceChange(eventCode); }
    void OnTimer() { m_session.ProbeChipAgain(); }
    // After firmware programming: connect again with the new identity.
    void ReconnectBoard() { m_session.Reconnect(); }

    // The controller's operations, also used by the windows that edit the image.
    void RefreshAll();
    void UpdateVolume(int channel);  // -1: all eight
    void UpdateAutomuteTexts();
    void UpdateLockBoxes();
    void LockTrimsAnimation(int first, int end, bool average, int target);
    void UpdateConnectionControls();

    bool IsConnected() const { return m_session.IsConnected(); }
    // Connected with a DAC that has answered: the board controls are usable.
    bool BoardUsable() const { return m_session.Usable(); }
    bool AdvancedMode() const { return m_advancedMode; }
    bool RegisterListOpen() const { return m_registerListOpen; }
    bool LockAllState() const { return m_lockAllState; }
    const std::array<bool, 4>& GroupLock() const { return m_groupLock; }
    bool SuppressSpdifNote() const { return m_suppressSpdifNote; }
    bool SuppressSerialNote() const { return m_suppressSerialNote; }
    void SetSuppressSpdifNote(bool suppress) { m_suppressSpdifNote = suppress; }
    void SetSuppressSerialNote(bool suppress) { m_suppressSerialNote = suppress; }

    session::BoardSession& Session() { return m_session; }
    link::CUsbDevice& Device() { return m_session.Device(); }
    link::BoardProtocol& Protocol() { return m_session.Protocol(); }

private:
    // session::SessionObserver
    void StopStreams() override;
    void ChipProbeWanted(bool wanted) override;
    void BoardRead() override { RefreshAll(); }
    void ConnectionChanged() override { UpdateConnectionControls(); }
    void OldFirmwareFound() override { m_view.PostOldFirmware(); }
    // The board's name for the title, where there is a choice of boards or one was named.
    std::string TitleBoardName() const;

    void PrepareWindow();
    void ApplyConfiguration();
    void RecordButtonPositions();
    void Send();
    void ShowVolumeSlider(int channel, int position);
    void ShowAutomuteSlider(int id, int position);
    void ShowModeControlTexts();
    void EnableBoardControls();
    void DisableBoardControls();
    void ShowAdvancedControls(bool show);
    void WaitBetweenFrames();
    void AccessRegister(bool write);
    bool StreamingPossible();
    void ShowSerialInputNote();
    persist::ConfigRecord BuildConfigRecord() const;

    core::ControlState& m_state;
    MainView& m_view;
    core::UserMessages& m_messages;
    core::TimeSource& m_time;
    core::StreamControl& m_streams;
    std::filesystem::path m_startDirectory;
    session::BoardSession& m_session;

    std::array<bool, 4> m_groupLock{};
    bool m_lockAllState = false;
    bool m_advancedMode = false;
    bool m_suppressSpdifNote = false;
    bool m_suppressSerialNote = false;
    bool m_automuteView = false;
    bool m_registerListOpen = false;
    int m_directAddress = 0;
    int m_directData = 0;
    // Recorded at start-up: the common x of the "Register 14/15" buttons and each one's y.
    int m_buttonsX = 0;
    int m_quantizerY = 0;
    int m_remappingY = 0;
    int m_bandwidthY = 0;
};

}  // namespace velmor8::control
