// How every board command reaches its board: through the one board session of the run, made
// at its first use so that a command without a board opens none, and opened by the tool's
// rules. With several boards attached and none named the tool refuses to guess. Connecting
// sends nothing of the tool's own: no settings file, no default, no register block; the chip
// probe puts back the two registers it writes, and the registers are read.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cli/console.h"
#include "core/register_image.h"
#include "core/time_source.h"
#include "link/board_protocol.h"
#include "session/board_session.h"

namespace velmor8::cli {

// A DAC that answers late is probed for this long before the board counts as without one.
inline constexpr int kLateDacWaitMs = 2000;
// A transfer went unanswered for the whole give-up time: the command ends there.
inline constexpr const char* kBoardDoesNotAnswer = "the board does not answer";

class ToolSession {
public:
    ToolSession(link::UsbBackend& usb, core::TimeSource& time, ConsoleMessages& messages,
                std::string deviceName);
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    session::BoardSession& Get();
    const std::string& DeviceName() const { return m_deviceName; }
    link::UsbBackend& Backend() { return m_usb; }

private:
    link::UsbBackend& m_usb;
    core::TimeSource& m_time;
    ConsoleMessages& m_messages;
    const std::string m_deviceName;
    core::ControlState m_state;
    std::unique_ptr<session::BoardSession> m_session;
};

// Connects the session to its board and reads the registers. Nothing when the board is
// ready; otherwise the outcome to end the command with, its reason told. A board that does not
// answer (a transfer given up after its 10 s) ends the command at once, and so does one whose
// chip probe could not be taken back. dacRequired false keeps what was read for a report: the
// board is ready then also without a DAC that answers (and without registers) and without its
// channel offsets (BoardSession::OffsetsRead).
std::optional<Outcome> OpenBoard(Console& console, ToolSession& tool, bool dacRequired = true);
// OpenBoard, and then the checks that a stream can start: endpoints and bus speed, the user
// told when not.
std::optional<Outcome> OpenForStreaming(Console& console, ToolSession& tool);

// Writes these registers in one packet and takes what the board answers into the image. False,
// with the user told, when the board did not answer or holds other values than those written.
bool WriteRegisters(Console& console, session::BoardSession& board,
                    std::span<const link::RegisterValue> values);

// Why the board did not answer when it was asked this ("when its registers were read"): it
// does not answer at all since a give-up, it went away, or it did not answer then.
void TellNoAnswer(Console& console, session::BoardSession& board, const std::string& when);

// Why no board could be used, for the user: none attached, none by that name, one with old
// firmware only, one held by another program (naming the window when it is running), or a
// bridge without board firmware (UnprogrammedBridgeText).
std::string NoBoardText(const session::SearchFindings& findings, const std::string& deviceName,
                        const std::optional<std::string>& unprogrammedBridge);

// With several devices to choose from and no --device: which they are and how to pick one.
// what: "boards" or "bridges".
std::string SeveralDevicesText(const std::string& what, const std::string& names);

}  // namespace velmor8::cli
