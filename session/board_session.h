// One board session: the one way of ours to a board, for the window and the tool alike. It
// finds the board (the first with current firmware, or the one named), opens it, reads its
// channel offsets and probes its DAC, keeps that up to date as devices come and go, reads and
// writes its registers and checks what it echoes, and tells whether a stream can start on it.
// It owns the board's device, endpoints and command protocol; its observers hear what happens.
//
// Everything here runs on the thread that owns the session; the backend's device-change
// notification, which comes on any thread, must be handed to that thread (OnDeviceChange).
// Nothing is printed: messages for the user go through the message seam, as the window's do.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/register_image.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/board_name.h"
#include "link/board_protocol.h"
#include "link/device_discovery.h"
#include "link/usb_device.h"
#include "session/session_observer.h"

namespace velmor8::session {

// What the chip probe leaves in the two registers it writes (9 and 16).
enum class ProbeAftermath {
    // The probe's values, until the next register block; the window sends one at once.
    ProbeValues,
    // What they held before, read first and written back: for a program that changes on the
    // board only what it is asked to.
    PreviousValues,
};

struct SessionContext {
    link::UsbBackend& usb;
    // The image the session reads the board into and sends from.
    core::ControlState& state;
    core::TimeSource& time;
    core::UserMessages& messages;
    ProbeAftermath probeAftermath = ProbeAftermath::ProbeValues;
    // The board to work on by its bus path or serial number; empty: the first board.
    std::string deviceName{};
};

// What the last search saw of our devices besides the board it opened.
struct SearchFindings {
    bool oldBoardSeen = false;
    bool blankBridgeSeen = false;  // a bridge with an empty EEPROM: the window's Firmware
    int denied = 0;                // no permission to open them
    int heldElsewhere = 0;         // another program holds them
    bool namedMissing = false;     // a name was given and no device has it
};

// A register written whose echo holds something else.
struct EchoMismatch {
    int index = 0;
    int held = 0;
    int written = 0;
};

struct RegisterWrite {
    bool answered = false;  // the board answered for every register
    std::vector<EchoMismatch> mismatches;
    bool Matched() const { return answered && mismatches.empty(); }
};

// What the user is told about a failed write: "the board did not answer the register write",
// "I2C Transmit Error: register 10 holds 0x20, not 0xDF".
std::vector<std::string> RegisterWriteTexts(const RegisterWrite& write);

class BoardSession {
public:
    explicit BoardSession(const SessionContext& context);
    // Lets the board go.
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Observers are told in the order they were added; one must be removed before it goes.
    void AddObserver(SessionObserver& observer);
    void RemoveObserver(SessionObserver& observer);

    // Looks for the board, in index order: the first with current firmware, or the one the
    // context names. True when one is open and answers; its offsets are read and its DAC
    // probed. A board that leaves a transfer unanswered for the whole give-up time is sent
    // nothing more and is not connected (BoardDoesNotAnswer) until it is looked for again.
    bool Connect();
    // Stops any stream, lets the board go, connects again and tells of the connection.
    void Reconnect();
    // Lets the board go, as at shutdown.
    void Disconnect();
    // The device-change handler: reconnects when the device count has changed or the open
    // board has gone. The event is always answered as handled.
    bool OnDeviceChange(int eventCode);
    // The probe timer's tick: re-probes a connected board whose DAC has not answered.
    void ProbeChipAgain();
    // What the probe timer does, on the caller's thread, for at most this long (the time the
    // probes themselves take counts too): the DAC probed again every kDetectTimerPeriodMs until
    // it answers, the board stops answering or goes away. True once the DAC has answered.
    bool WaitForDac(int longestMs);

    bool IsConnected() const { return m_connected; }
    // The board found by the last search gave a transfer up, then or since: it stays open (so
    // that its departure is seen) but is sent nothing, and counts as not connected.
    bool BoardDoesNotAnswer() const { return m_doesNotAnswer; }
    // The last search's board answered with all eight channel offsets.
    bool OffsetsRead() const { return m_offsetsRead; }
    // Connected with a DAC that has answered.
    bool Usable() const { return m_connected && m_state.ChipType != core::kChipUnknown; }
    int Chip() const { return m_state.ChipType; }
    int RememberedDeviceCount() const { return m_rememberedCount; }
    const SearchFindings& LastSearch() const { return m_lastSearch; }
    std::string ConnectionLine() const {
        if (m_doesNotAnswer)
            return link::kNotAnsweringText;
        return !m_connected && m_lastSearch.blankBridgeSeen
                   ? link::kBlankBridgeText
                   : link::ConnectionLineText(m_connected, m_state.ChipType);
    }
    // The connected board's name (or the one that does not answer); empty while none is.
    const link::BoardName& Name() const { return m_name; }
    const std::string& DeviceName() const { return m_deviceName; }
    // With a device name: the bus path it stood for at the last search, whatever that device
    // runs (the name itself when no device had it); empty without a name.
    const std::string& NamedBusPath() const { return m_namedBusPath; }

    // The image's registers 0 to 15 (0 to 16 on a VMD-B) as one block, with the echo check
    // of the protocol; nothing while not connected, so the image keeps every change and goes
    // whole at the next connection. False when the echo differed (the user has been told).
    bool SendRegisterBlock();
    // Every register the chip has, read from the board into the image; false when the board
    // did not answer for all of them.
    bool ReadRegisters();
    // These registers in one packet, and what the board answers taken into the image.
    RegisterWrite WriteRegisters(std::span<const link::RegisterValue> values);
    // Whether a stream can start: the endpoints are there and the port is fast enough; the
    // user is told when not.
    bool StreamingPossible();

    core::ControlState& State() { return m_state; }
    link::BoardProtocol& Protocol() { return m_protocol; }
    link::CUsbDevice& Device() { return m_device; }
    link::UsbBackend& Backend() { return m_device.Backend(); }

private:
    // Connect without telling of the change, for Reconnect, which tells it.
    bool Search();
    // The indices of the search, in order: every device, or those the name stands for.
    std::vector<int> SearchOrder();
    void TellChange(BoardChange change, const link::BoardName& name);
    int ProbeChip();
    // The protocol's give-up: nothing more goes to the board, and the observers hear of it.
    void OnGiveUp();
    void WarnAboutDeniedDevices(int deniedCount);
    template <typename Call>
    void Tell(Call call);

    core::ControlState& m_state;
    core::UserMessages& m_messages;
    core::TimeSource& m_time;
    const ProbeAftermath m_probeAftermath;
    const std::string m_deviceName;
    link::CUsbDevice m_device;
    link::BoardProtocol m_protocol;
    std::vector<SessionObserver*> m_observers;

    bool m_connected = false;
    bool m_doesNotAnswer = false;
    bool m_offsetsRead = false;
    int m_rememberedCount = 0;
    // Our devices that could not be opened for lack of permission at the last search, so
    // that the user is told once per arrival, not at every search.
    int m_deniedSeen = 0;
    SearchFindings m_lastSearch;
    link::BoardName m_name;
    std::string m_namedBusPath;
};

}  // namespace velmor8::session
