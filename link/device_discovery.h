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
inline constexpr const char* kConnectedPrefix = "USB Connection Established, DAC ";
// No board, but a bridge with an empty EEPROM: the main window's "Firmware" programs it.
inline constexpr const char* kBlankBridgeText = "Blank USB bridge attached: press Firmware";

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
    bool blankBridgeSeen = false;
    int denied = 0;         // no permission to open them
    int heldElsewhere = 0;  // another program holds them
};

class BoardConnection {
public:
    BoardConnection(CUsbDevice& device, BoardProtocol& protocol, core::ControlState& state,
                    DiscoveryHost& host, core::UserMessages& messages,
                    ProbeAftermath probeAftermath = ProbeAftermath::ProbeValues);

    // Opens the first board with current firmware, in index order. True when one is open.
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
    int RememberedDeviceCount() const { return m_rememberedCount; }
    const SearchFindings& LastSearch() const { return m_lastSearch; }
    std::string ConnectionLine() const {
        return !m_connected && m_lastSearch.blankBridgeSeen
                   ? kBlankBridgeText
                   : ConnectionLineText(m_connected, m_state.ChipType);
    }

private:
    void WarnAboutDeniedDevices(int deniedCount);
    int ProbeChip();

    CUsbDevice& m_device;
    BoardProtocol& m_protocol;
    core::ControlState& m_state;
    DiscoveryHost& m_host;
    core::UserMessages& m_messages;
    const ProbeAftermath m_probeAftermath;
    bool m_connected = false;
    int m_rememberedCount = 0;
    // Our devices that could not be opened for lack of permission at the last search, so
    // that the user is told once per arrival, not at every search.
    int m_deniedSeen = 0;
    SearchFindings m_lastSearch;
};

}  // namespace velmor8::link
