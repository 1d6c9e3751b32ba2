#include "cli/board_session.h"

#include <algorithm>
#include <cstdio>

#include "core/program_names.h"
#include "platform/single_instance.h"
#include "stream/streaming_check.h"

namespace velmor8::cli {
namespace {

std::string Hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
    return text;
}

bool WindowRunning() {
    const std::vector<std::string> names = platform::RunningExecutableNames();
    return std::find(names.begin(), names.end(), core::kWindowExecutableName) != names.end();
}

}  // namespace

std::string NoBoardText(const link::SearchFindings& findings) {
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
    return "no Velmor8 board is attached";
}

BoardSession::BoardSession(link::UsbBackend& usb, core::TimeSource& time, ConsoleMessages& messages)
    : m_time(time),
      m_messages(messages),
      m_device(std::make_unique<link::CUsbDevice>(usb)),
      m_protocol(m_state, time, messages),
      m_connection(*m_device, m_protocol, m_state, static_cast<link::DiscoveryHost&>(*this),
                   messages, link::ProbeAftermath::PreviousValues) {}

BoardSession::~BoardSession() {
    m_connection.Disconnect();
}

void BoardSession::TellNoAnswer(Console& console, const std::string& when) {
    if (m_connection.BoardDoesNotAnswer())
        console.Tell(kBoardDoesNotAnswer);
    else if (m_device->Gone())
        console.Tell("the board went away");
    else
        console.Tell("the board did not answer " + when);
}

std::optional<Outcome> BoardSession::Open(Console& console, bool dacRequired) {
    if (!m_connection.ConnectBoard()) {
        if (m_connection.BoardDoesNotAnswer()) {
            console.Tell(kBoardDoesNotAnswer);
            return Outcome{ExitStatus::Failed};
        }
        const link::SearchFindings& findings = m_connection.LastSearch();
        // A board this user may not open has been told of already, with what to do.
        if (findings.denied == 0 || findings.heldElsewhere > 0)
            console.Tell(NoBoardText(findings));
        return Outcome{ExitStatus::NoBoard};
    }
    // What the window's probe timer does, for as long as a late DAC may take: the time that
    // the probes themselves take counts too.
    const std::int64_t start = m_time.NowMs();
    while (Chip() == core::kChipUnknown && m_connection.IsConnected() && !m_device->Gone() &&
           m_time.NowMs() - start < kLateDacWaitMs) {
        m_time.SleepMs(link::kDetectTimerPeriodMs);
        m_connection.OnDetectTimer();
    }
    if (m_connection.BoardDoesNotAnswer() || m_device->Gone() ||
        (!m_connection.OffsetsRead() && dacRequired)) {
        TellNoAnswer(console, "when its channel offsets were read");
        return Outcome{ExitStatus::Failed};
    }
    // The tool changes nothing it was not asked to: the probe's values must not stay.
    if (m_protocol.ProbeLeftItsValues()) {
        console.Tell(
            "the board did not take back the values of the chip probe: register 9 may hold "
            "0xAA and register 16 0x55");
        return Outcome{ExitStatus::Failed};
    }
    if (Chip() == core::kChipUnknown) {
        if (!dacRequired)
            return std::nullopt;
        console.Tell("the board's DAC does not answer");
        return Outcome{ExitStatus::Failed};
    }
    if (!ReadRegisters()) {
        TellNoAnswer(console, "when its registers were read");
        return Outcome{ExitStatus::Failed};
    }
    return std::nullopt;
}

std::optional<Outcome> BoardSession::OpenForStreaming(Console& console) {
    if (auto failed = Open(console))
        return failed;
    if (!stream::CheckStreamingPossible(m_messages, m_protocol.Endpoints(), *m_device))
        return Outcome{ExitStatus::Failed};
    return std::nullopt;
}

bool BoardSession::ReadRegisters() {
    std::vector<int> indices(static_cast<std::size_t>(core::RegistersSent(Chip())));
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    const auto answer = m_protocol.ReadRegisters(indices);
    if (!answer)
        return false;
    for (const link::RegisterValue& reg : *answer)
        m_state.RegisterImage[static_cast<std::size_t>(reg.index)] = reg.value;
    return true;
}

bool BoardSession::WriteRegisters(Console& console,
                                  const std::vector<link::RegisterValue>& values) {
    const auto answer = m_protocol.WriteRegisters(values);
    if (!answer) {
        TellNoAnswer(console, "the register write");
        return false;
    }
    bool same = true;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const link::RegisterValue& held = (*answer)[k];
        m_state.RegisterImage[static_cast<std::size_t>(held.index)] = held.value;
        if (held.index >= link::kFirstEchoCheckedRegister &&
            held.value != (values[k].value & 0xFF)) {
            console.Tell(std::string(link::kI2cTransmitError) + ": register " +
                         std::to_string(held.index) + " holds " + Hex(held.value) + ", not " +
                         Hex(values[k].value));
            same = false;
        }
    }
    return same;
}

}  // namespace velmor8::cli
