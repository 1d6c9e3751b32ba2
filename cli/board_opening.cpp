#include "cli/board_opening.h"

#include <algorithm>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "cli/unprogrammed_bridges.h"
#include "core/program_names.h"
#include "platform/single_instance.h"
#include "session/attached_devices.h"

namespace velmor8::cli {
namespace {

bool WindowRunning() {
    const std::vector<std::string> names = platform::RunningExecutableNames();
    return std::find(names.begin(), names.end(), core::kWindowExecutableName) != names.end();
}

}  // namespace

ToolSession::ToolSession(link::UsbBackend& usb, core::TimeSource& time, ConsoleMessages& messages,
                         std::string deviceName)
    : m_usb(usb), m_time(time), m_messages(messages), m_deviceName(std::move(deviceName)) {}

session::BoardSession& ToolSession::Get() {
    if (!m_session) {
        m_session = std::make_unique<session::BoardSession>(
            session::SessionContext{.usb = m_usb,
                                    .state = m_state,
                                    .time = m_time,
                                    .messages = m_messages,
                                    .probeAftermath = session::ProbeAftermath::PreviousValues,
                                    .deviceName = m_deviceName});
    }
    return *m_session;
}

std::string NoBoardText(const session::SearchFindings& findings, const std::string& deviceName,
                        const std::optional<std::string>& unprogrammedBridge) {
    if (findings.namedMissing) {
        return "no board or bridge named " + deviceName +
               " is attached; velmor8ctl list shows the names of those that are";
    }
    if (findings.heldElsewhere > 0) {
        return WindowRunning()
                   ? "the board is held by another program: the Velmor8 window is running; "
                     "close it, then try again"
                   : "the board is held by another program; close the program that uses it, "
                     "then try again";
    }
    if (findings.oldBoardSeen) {
        return "the attached board runs old firmware, which must be upgraded first: "
               "velmor8ctl firmware FILE";
    }
    if (unprogrammedBridge)
        return deviceName.empty() ? *unprogrammedBridge
                                  : deviceName + " runs no board firmware: " + *unprogrammedBridge;
    if (!deviceName.empty()) {
        return deviceName +
               " runs no board firmware; velmor8ctl list tells what it runs, and velmor8ctl "
               "firmware FILE programs it";
    }
    return "no Velmor8 board is attached";
}

std::string SeveralDevicesText(const std::string& what, const std::string& names) {
    // The names hold the devices' own serial numbers, which may hold anything.
    return "several " + what + " are attached (" + PrintableText(names) +
           "): name the one to use with --device NAME; velmor8ctl list shows them";
}

std::optional<Outcome> OpenBoard(Console& console, ToolSession& tool, bool dacRequired) {
    session::BoardSession& board = tool.Get();
    if (tool.DeviceName().empty()) {
        std::vector<session::AttachedDevice> boards = session::ListAttached(board.Device());
        std::erase_if(boards,
                      [](const session::AttachedDevice& device) { return !device.IsBoard(); });
        if (boards.size() > 1)
            return WrongCommandLine(console,
                                    SeveralDevicesText("boards", session::NameList(boards)));
    }
    if (!board.Connect()) {
        if (board.BoardDoesNotAnswer()) {
            console.Tell(kBoardDoesNotAnswer);
            return Outcome{ExitStatus::Failed};
        }
        const session::SearchFindings& findings = board.LastSearch();
        // A board this user may not open has been told of already, with what to do.
        if (findings.denied == 0 || findings.heldElsewhere > 0 || findings.namedMissing)
            console.Tell(NoBoardText(findings, tool.DeviceName(),
                                     UnprogrammedBridgeText(board.Device(), board.NamedBusPath())));
        return Outcome{ExitStatus::NoBoard};
    }
    const bool dacAnswered = board.WaitForDac(kLateDacWaitMs);
    if (board.BoardDoesNotAnswer() || board.Device().Gone() ||
        (!board.OffsetsRead() && dacRequired)) {
        TellNoAnswer(console, board, "when its channel offsets were read");
        return Outcome{ExitStatus::Failed};
    }
    // The tool changes nothing it was not asked to: the probe's values must not stay.
    if (board.Protocol().ProbeLeftItsValues()) {
        console.Tell(
            "the board did not take back the values of the chip probe: register 9 may hold "
            "0xAA and register 16 0x55");
        return Outcome{ExitStatus::Failed};
    }
    if (!dacAnswered) {
        if (!dacRequired)
            return std::nullopt;
        console.Tell("the board's DAC does not answer");
        return Outcome{ExitStatus::Failed};
    }
    if (!board.ReadRegisters()) {
        TellNoAnswer(console, board, "when its registers were read");
        return Outcome{ExitStatus::Failed};
    }
    return std::nullopt;
}

void TellNoAnswer(Console& console, session::BoardSession& board, const std::string& when) {
    if (board.BoardDoesNotAnswer())
        console.Tell(kBoardDoesNotAnswer);
    else if (board.Device().Gone())
        console.Tell("the board went away");
    else
        console.Tell("the board did not answer " + when);
}

std::optional<Outcome> OpenForStreaming(Console& console, ToolSession& tool) {
    if (auto failed = OpenBoard(console, tool))
        return failed;
    if (!tool.Get().StreamingPossible())
        return Outcome{ExitStatus::Failed};
    return std::nullopt;
}

bool WriteRegisters(Console& console, session::BoardSession& board,
                    std::span<const link::RegisterValue> values) {
    const session::RegisterWrite write = board.WriteRegisters(values);
    if (!write.answered) {
        TellNoAnswer(console, board, "the register write");
        return false;
    }
    for (const std::string& text : session::RegisterWriteTexts(write))
        console.Tell(text);
    return write.Matched();
}

}  // namespace velmor8::cli
