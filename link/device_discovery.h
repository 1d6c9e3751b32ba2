// Finding the board among the attached devices, opening its endpoints, reading its channel
// offsets and probing its DAC, and keeping that up to date as devices come and go.
#pragma once

#include <string>

#include "core/register_image.h"
#include "core/user_messages.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "link/usb_identities.h"

namespace velmor8::link {

// The system's "device nodes changed" event; every other device-change event is ignored.
inline constexpr int kDeviceNodesChanged = 7;
// A connected board whose DAC has not answered is probed again this often.
inline constexpr int kDetectTimerPeriodMs = 200;

inline constexpr const char* kNoDeviceText = "USB Device Not Found";
// A board is there, but one of its transfers went unanswered for the whole give-up time.
inline constexpr const char* kNotAnsweringText = "USB Device Not Answering";
inline constexpr const char* kConnectedPrefix = "USB Connection Established, DAC ";

// Text of the main window's connection line.
std::string ConnectionLineText(bool connected, int chipType);

// The message shown when one of our devices is attached but this user may not open it.
extern const char* const kNoPermissionText;

// What discovery needs from the window that owns it: the stream dialogs, the chip-probe
// timer, the refresh of the controls and the old-firmware notice.
class DiscoveryHost {
public:
    virtual ~DiscoveryHost() = default;
    // Closes the tone generator and the playlist if open; returns once their streams ended.
    virtual void StopStreams() = 0;
    virtual void StartDetectTimer() = 0;
    virtual void StopDetectTimer() = 0;
    virtual void RefreshAll() = 0;
    virtual void UpdateConnectionControls() = 0;
    // Posts the old-firmware notice to the window, to be handled after this call returns.
    virtual void PostOldFirmware() = 0;
};

// What the chip probe leaves in the two registers it writes (9 and 16).
enum class ProbeAftermath {
    // The probe's values, until the next register block; the window sends one at once.
    ProbeValues,
    // What they held before, read first and written back: for a program that changes on the
    // board only what it is asked to.
    PreviousValues,
};

// What the last search saw of our devices besides the board it opened.
struct SearchFindings {
    bool oldBoardSeen = false;
    int denied = 0;         // no permission to open them
    int heldElsewhere = 0;  // another program holds them
};

class BoardConnection {
public:
    BoardConnection(CUsbDevice& device, BoardProtocol& protocol, core::ControlState& state,
                    DiscoveryHost& host, core::UserMessages& messages,
                    ProbeAftermath probeAftermath = ProbeAftermath::ProbeValues);
    ~BoardConnection();
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    // Opens the first board with current firmware, in index order. True when one is open and
    // answers: a board that leaves a transfer unanswered for the whole give-up time is sent
    // nothing more and is not connected (BoardDoesNotAnswer), until it is connected again.
    bool ConnectBoard();
    // Stops any stream, closes the device, connects again and updates the controls.
    void ReconnectBoard();
    // Closes the device and forgets the board, as at shutdown.
    void Disconnect();

    // The window's device-change handler: reconnects when the device count has changed or
    // the open board has gone. The event is always answered as handled.
    bool OnDeviceChange(int eventCode);
    // The window's DetectTimer tick: re-probes a connected board whose DAC has not answered.
    void OnDetectTimer();

    bool IsConnected() const { return m_connected; }
    // The board found by the last search gave a transfer up, then or since: it is open (so that
    // its departure is seen) but sent nothing, and the controls show it as not answering.
    bool BoardDoesNotAnswer() const { return m_doesNotAnswer; }
    // The last search's board answered with all eight channel offsets.
    bool OffsetsRead() const { return m_offsetsRead; }
    int RememberedDeviceCount() const { return m_rememberedCount; }
    const SearchFindings& LastSearch() const { return m_lastSearch; }
    std::string ConnectionLine() const {
        return m_doesNotAnswer ? kNotAnsweringText
                               : ConnectionLineText(m_connected, m_state.ChipType);
    }

private:
    void WarnAboutDeniedDevices(int deniedCount);
    int ProbeChip();
    // The protocol's give-up: nothing more goes to the board, and the controls say so.
    void OnGiveUp();

    CUsbDevice& m_device;
    BoardProtocol& m_protocol;
    core::ControlState& m_state;
    DiscoveryHost& m_host;
    core::UserMessages& m_messages;
    const ProbeAftermath m_probeAftermath;
    bool m_connected = false;
    bool m_doesNotAnswer = false;
    bool m_offsetsRead = false;
    int m_rememberedCount = 0;
    // Our devices that could not be opened for lack of permission at the last search, so
    // that the user is told once per arrival, not at every search.
    int m_deniedSeen = 0;
    SearchFindings m_lastSearch;
};

}  // namespace velmor8::link
