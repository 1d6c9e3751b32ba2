#include "link/board_protocol.h"

#include <array>

#include "core/user_mute.h"
#include "diag/log.h"
#include "link/clock_table.h"

namespace velmor8::link {
namespace {

constexpr long kPacketBuffer = 64;
constexpr int kReplyWaitMs = 25;
constexpr int kClockSettleMs = 500;
// Offsets 0 to 17 (the header and the volume registers) are never compared with the echo.
constexpr long kEchoCheckedFrom = 2 + 2 * kFirstEchoCheckedRegister;

// Only the low eight bits go on the wire, so wider or negative values wrap: 300 is sent as 44 and
// -1 as 255.
constexpr std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

// The three references are kept, so their objects must outlive this one.
BoardProtocol::BoardProtocol(core::ControlState& state, core::TimeSource& time,
                             core::UserMessages& messages)
    : m_state(state), m_time(time), m_messages(messages) {}

void BoardProtocol::SetEndpoints(const BoardEndpoints& endpoints) {
    m_endpoints = endpoints;
    m_beforeProbe.reset();
    m_probeLeftItsValues = false;
}

void BoardProtocol::Carry(CUsbEndpoint& endpoint, std::uint8_t* buffer, long& length) {
    const bool gaveUpBefore = endpoint.DeviceGaveUp();
    endpoint.Transfer(buffer, length);
    if (!gaveUpBefore && endpoint.DeviceGaveUp() && m_onGiveUp)
        m_onGiveUp();
}

long BoardProtocol::Send(const std::uint8_t* packet, long length) {
    if (!m_endpoints.command)
        return 0;
    // Transfer wants a writable buffer; the packet is copied so callers can pass constants.
    std::array<std::uint8_t, kPacketBuffer> buffer{};
    std::copy(packet, packet + length, buffer.begin());
    Carry(*m_endpoints.command, buffer.data(), length);
    return length;
}

long BoardProtocol::ReadReply(std::uint8_t* buffer, long length) {
    if (!m_endpoints.reply)
        return 0;
    Carry(*m_endpoints.reply, buffer, length);
    return length;
}

void BoardProtocol::Written() const {
    if (m_writeListener)
        m_writeListener();
}

bool BoardProtocol::SendRegisterBlock() {
    if (!m_endpoints.command)
        return true;
    const int count = core::RegistersSent(m_state.ChipType);
    std::array<std::uint8_t, kPacketBuffer> request{};
    request[0] = static_cast<std::uint8_t>(2 + 2 * count);
    request[1] = kDacWrite;
    for (int i = 0; i < count; ++i) {
        request[2 + 2 * i] = static_cast<std::uint8_t>(i);
        request[3 + 2 * i] = LowByte(m_state.RegisterImage[i]);
    }
    const long sent = Send(request.data(), 2 + 2 * count);
    m_time.SleepMs(kReplyWaitMs);

    std::array<std::uint8_t, kPacketBuffer> reply{};
    const long received = ReadReply(reply.data(), sent);
    bool same = true;
    for (long i = kEchoCheckedFrom; i < received && same; ++i) {
        same = reply[i] == request[i];
        if (!same) {
            VELMOR8_LOG(Link, Warning)
                << "register block echo differs at register " << (i - 2) / 2 << ": sent "
                << diag::HexBytes{std::span(request).subspan(i & ~1L, 2)} << ", answered "
                << diag::HexBytes{std::span(reply).subspan(i & ~1L, 2)};
        }
    }
    if (!same)
        m_messages.Inform(kI2cTransmitError);
    Written();
    return same;
}

RegisterAccess BoardProtocol::AccessRegister(std::uint8_t command, int address, int data) {
    const std::array<std::uint8_t, 4> request{4, command, LowByte(address), LowByte(data)};
    const long sent = Send(request.data(), static_cast<long>(request.size()));
    std::array<std::uint8_t, 8> reply{};
    ReadReply(reply.data(), sent);
    if (command == kDacWrite && sent > 0)
        Written();
    return RegisterAccess{reply[2], reply[3]};
}

RegisterAccess BoardProtocol::WriteRegister(int address, int data) {
    return AccessRegister(kDacWrite, address, data);
}

RegisterAccess BoardProtocol::ReadRegister(int address, int data) {
    return AccessRegister(kDacRead, address, data);
}

void BoardProtocol::WriteRegisterNoReply(int index, int value) {
    const std::array<std::uint8_t, 4> request{4, kDacWrite, LowByte(index), LowByte(value)};
    if (Send(request.data(), static_cast<long>(request.size())) > 0)
        Written();
}

BoardProtocol::ProbeAnswer BoardProtocol::Probe() {
    // 0xAA to register 9 and 0x55 to register 16: only a VMD-B has register 16 to echo.
    const std::array<std::uint8_t, 6> probe{6, kDacWrite, 0x09, 0xAA, 0x10, 0x55};
    const long sent = Send(probe.data(), static_cast<long>(probe.size()));
    std::array<std::uint8_t, 8> reply{};
    const long received = ReadReply(reply.data(), sent);
    VELMOR8_LOG(Link, Debug) << "chip probe answered " << diag::HexBytes{std::span(reply).first(6)};
    if (sent > 0)
        Written();
    ProbeAnswer answer;
    answer.answered = received >= static_cast<long>(probe.size());
    if (reply[2] == 0x09 && reply[3] == 0xAA)
        answer.chip = reply[4] == 0x10 && reply[5] == 0x55 ? core::kChipVmdB : core::kChipVmdA;
    return answer;
}

int BoardProtocol::IdentifyChip() {
    return Probe().chip;
}

int BoardProtocol::IdentifyChipKeepingRegisters() {
    // Read afresh before each probe, unless the last one's values could not be taken back:
    // then the chip may hold them, and what it held before is what must go back.
    if (!m_probeLeftItsValues)
        m_beforeProbe = ReadRegisters(kProbedRegisters);
    if (!m_beforeProbe)
        return core::kChipUnknown;
    const ProbeAnswer probe = Probe();
    // A chip that answered without the probe's values took none of them (there is none, or it
    // is not awake yet). Register 16 goes back wherever the chip may have it.
    if (probe.chip == core::kChipUnknown && probe.answered)
        return probe.chip;
    std::vector<RegisterValue> restore{(*m_beforeProbe)[0]};
    if (probe.chip != core::kChipVmdA)
        restore.push_back((*m_beforeProbe)[1]);
    m_probeLeftItsValues = !WriteRegisters(restore);
    return probe.chip;
}

std::optional<std::vector<RegisterValue>> BoardProtocol::ReadRegisters(
    std::span<const int> indices) {
    std::vector<RegisterValue> pairs;
    // The 0 only fills the value byte of the pair; the values returned come from the reply.
    for (int index : indices)
        pairs.push_back({index, 0});
    return ExchangePairs(kDacRead, pairs);
}

std::optional<std::vector<RegisterValue>> BoardProtocol::WriteRegisters(
    std::span<const RegisterValue> values) {
    return ExchangePairs(kDacWrite, values);
}

std::optional<std::vector<RegisterValue>> BoardProtocol::ExchangePairs(
    std::uint8_t command, std::span<const RegisterValue> pairs) {
    if (!m_endpoints.command || pairs.empty() ||
        pairs.size() > static_cast<std::size_t>(core::kRegisterCount))
        return std::nullopt;
    const long length = 2 + 2 * static_cast<long>(pairs.size());
    std::array<std::uint8_t, kPacketBuffer> request{};
    request[0] = static_cast<std::uint8_t>(length);
    request[1] = command;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        request[2 + 2 * k] = LowByte(pairs[k].index);
        request[3 + 2 * k] = LowByte(pairs[k].value);
    }
    const long sent = Send(request.data(), length);
    // As long as a register block's: the firmware has as many transactions to carry out.
    m_time.SleepMs(kReplyWaitMs);

    std::array<std::uint8_t, kPacketBuffer> reply{};
    const long received = ReadReply(reply.data(), sent);
    if (command == kDacWrite)
        Written();
    if (received < length)
        return std::nullopt;
    std::vector<RegisterValue> answer;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (reply[2 + 2 * k] != request[2 + 2 * k])
            return std::nullopt;
        answer.push_back({pairs[k].index, reply[3 + 2 * k]});
    }
    return answer;
}

bool BoardProtocol::ReadChannelOffsets() {
    std::array<std::uint8_t, 18> request{};
    request[0] = 0x05;
    request[1] = kDacWrite;
    const long sent = Send(request.data(), static_cast<long>(request.size()));
    // A zeroed buffer: whatever a short reply leaves out reads as offset 0.
    std::array<std::uint8_t, kPacketBuffer> reply{};
    const long received = ReadReply(reply.data(), sent);
    for (int k = 0; k < core::kChannelCount; ++k) {
        m_state.ChannelOffset[k] = static_cast<std::int8_t>(reply[3 + 2 * k]);
    }
    VELMOR8_LOG(Link, Debug) << "channel offsets answered "
                             << diag::HexBytes{std::span(reply).first(18)};
    if (m_state.ChannelOffset[0] != 0) {
        const std::array<std::uint8_t, 2> followUp{0x03, 0x01};
        Send(followUp.data(), static_cast<long>(followUp.size()));
    }
    return received >= static_cast<long>(request.size());
}

void BoardProtocol::SetBoardSampleRate(int rateHz) {
    core::RegisterImage& image = m_state.RegisterImage;
    // The mute has to reach the DAC and settle before the clock is touched, so the register is
    // written and waited on first.
    const bool userMuted = core::BeginChangeMute(image);
    WriteRegisterNoReply(core::kModeControl1, image[core::kModeControl1]);
    m_time.SleepMs(kClockSettleMs);

    const std::array<std::uint8_t, 3> hold{0x03, 0xFF, 0xFF};
    Send(hold.data(), static_cast<long>(hold.size()));

    const ClockSetting clock = ClockSettingFor(rateHz);
    // Register 0x13 appears twice, cleared in the first pair and given its rate value in the last,
    // so the order of pairs matters. For 48000 Hz, 0x08 gets 0x6C, 0x11 gets 0x03, 0x12 gets 0x45,
    // 0x0A gets 0x36 and 0x13 ends at 0x60.
    const std::array<std::uint8_t, 18> program{
        0x12, kClockGeneratorWrite, 0x13, 0x00,        0x08, clock.reg08,
        0x11, clock.reg11,          0x12, clock.reg12, 0x17, kClockFixed17,
        0x0E, kClockFixed0E,        0x0A, clock.reg0A, 0x13, clock.reg13};
    Send(program.data(), static_cast<long>(program.size()));

    const std::array<std::uint8_t, 2> release{0x02, 0xFF};
    Send(release.data(), static_cast<long>(release.size()));
    // The new clock gets its settling time while the DACs are still muted; with the earlier wait,
    // a rate change takes at least a second.
    m_time.SleepMs(kClockSettleMs);

    // Unmute only what this sequence muted: a user who had muted the DACs stays muted.
    core::EndChangeMute(image, userMuted);
    WriteRegisterNoReply(core::kModeControl1, image[core::kModeControl1]);
}

}  // namespace velmor8::link
