// The board as every board command finds it: the first board with current firmware, its
// channel offsets read, its DAC probed in the way that leaves every register as it was, and
// its registers read. Connecting sends nothing of the tool's own: no settings file, no
// default, no register block.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "cli/console.h"
#include "core/register_image.h"
#include "core/time_source.h"
#include "link/board_protocol.h"
#include "link/device_discovery.h"
#include "link/usb_device.h"

namespace velmor8::cli {

// A DAC that answers late is probed for this long before the board counts as without one.
inline constexpr int kLateDacWaitMs = 2000;
// A transfer went unanswered for the whole give-up time: the command ends there.
inline constexpr const char* kBoardDoesNotAnswer = "the board does not answer";

class BoardSession final : private link::DiscoveryHost {
public:
    BoardSession(link::UsbBackend& usb, core::TimeSource& time, ConsoleMessages& messages);
    ~BoardSession() override;
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Connects and reads the registers. Nothing when the board is ready; otherwise the outcome
    // to end the command with, its reason told. A board that does not answer (a transfer given
    // up after its 10 s) ends the command at once. dacRequired false keeps what was read for a
    // report: the board is ready then also without a DAC that answers (and without registers)
    // and without its channel offsets (OffsetsRead).
    std::optional<Outcome> Open(Console& console, bool dacRequired = true);
    // Open, and then the checks that a stream can start: endpoints and bus speed, the user
    // told when not.
    std::optional<Outcome> OpenForStreaming(Console& console);

    // Every register the chip has, read from the board into the image; false when the board
    // did not answer for all of them.
    bool ReadRegisters();
    // Why the board did not answer when it was asked this ("when its registers were read"):
    // it does not answer at all since a give-up, it went away, or it did not answer then.
    void TellNoAnswer(Console& console, const std::string& when);
    // Writes these registers in one packet and takes what the board answers into the image.
    // False, with the user told, when the board did not answer or holds other values than
    // those written.
    bool WriteRegisters(Console& console, const std::vector<link::RegisterValue>& values);

    core::ControlState& State() { return m_state; }
    int Chip() const { return m_state.ChipType; }
    bool OffsetsRead() const { return m_connection.OffsetsRead(); }
    link::BoardProtocol& Protocol() { return m_protocol; }
    link::CUsbDevice& Device() { return *m_device; }

private:
    // DiscoveryHost: nothing of the window's to do; no stream runs while the tool connects.
    void StopStreams() override {}
    void StartDetectTimer() override {}
    void StopDetectTimer() override {}
    void RefreshAll() override {}
    void UpdateConnectionControls() override {}
    void PostOldFirmware() override {}

    core::TimeSource& m_time;
    ConsoleMessages& m_messages;
    core::ControlState m_state;
    std::unique_ptr<link::CUsbDevice> m_device;
    link::BoardProtocol m_protocol;
    link::BoardConnection m_connection;
};

// Why no board could be used, for the user: none attached, one with old firmware only, or
// one held by another program (naming the window when it is running).
std::string NoBoardText(const link::SearchFindings& findings);

}  // namespace velmor8::cli
