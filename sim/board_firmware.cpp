#include "sim/board_firmware.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace velmor8::sim {
namespace {

// I2C address bytes, bit 0 = read.
constexpr std::uint8_t kDacWrite = 0x90;
constexpr std::uint8_t kDacRead = 0x91;
constexpr std::uint8_t kClockGeneratorWrite = 0xD2;

// The probe that tells the two DACs apart; the chip counts it before it answers.
constexpr std::array<std::uint8_t, 6> kProbe{0x06, kDacWrite, 0x09, 0xAA, 0x10, 0x55};
// "05 90": the board's channel offsets, not a register write, whatever follows.
constexpr std::uint8_t kOffsetsRequest = 0x05;

constexpr std::uint16_t kInterruptPacketSize = 64;

// A register packet carries its own length in byte 0, then the I2C address, then whole
// (register, value) pairs.
bool IsRegisterPacket(std::span<const std::uint8_t> packet) {
    if (packet.size() < 4 || packet.size() % 2 != 0 || packet[0] != packet.size())
        return false;
    return packet[1] == kDacWrite || packet[1] == kDacRead || packet[1] == kClockGeneratorWrite;
}

std::uint16_t ProductIdOf(Firmware firmware) {
    return firmware == Firmware::Old ? link::kOldFirmwareProductId
                                     : link::kCurrentFirmwareProductId;
}

link::DeviceDescriptorBytes DescriptorFor(const BoardOptions& options) {
    DeviceIdentity identity;
    identity.vendorId = link::kBoardVendorId;
    identity.productId = ProductIdOf(options.firmware);
    identity.productString = kProductStringIndex;
    identity.serialString = options.serialNumber.empty() ? 0 : kSerialStringIndex;
    return BuildDeviceDescriptor(identity);
}

std::map<std::uint8_t, std::string> StringsFor(const BoardOptions& options) {
    std::map<std::uint8_t, std::string> strings{{kProductStringIndex, options.productName},
                                                {kVersionStringIndex, options.versionText}};
    if (!options.serialNumber.empty())
        strings[kSerialStringIndex] = options.serialNumber;
    return strings;
}

}  // namespace

BoardFirmware::BoardFirmware(BoardOptions options, std::shared_ptr<StreamSink> streamSink)
    : m_options(std::move(options)),
      m_descriptors(DescriptorFor(m_options), StringsFor(m_options)),
      m_streamSink(std::move(streamSink)),
      m_dac(m_options.dac, m_options.answerFromProbe, m_options.echoFaultRegister) {}

link::DeviceDescriptorBytes BoardFirmware::DeviceDescriptor() const {
    return m_descriptors.Device();
}

std::vector<link::EndpointDescriptor> BoardFirmware::Endpoints() const {
    std::vector<link::EndpointDescriptor> endpoints{
        {kCommandEndpoint, link::EndpointType::Interrupt, kInterruptPacketSize},
        {kReplyEndpoint, link::EndpointType::Interrupt, kInterruptPacketSize}};
    if (m_options.firmware != Firmware::CurrentWithoutStream) {
        const std::uint16_t packet = m_options.port == PortSpeed::High ? 512 : 64;
        endpoints.push_back({kStreamEndpoint, link::EndpointType::Bulk, packet});
    }
    return endpoints;
}

void BoardFirmware::PowerOn() {
    {
        std::lock_guard lock(m_mutex);
        m_dac.PowerOn();
        m_clock.PowerOn();
        m_reply.reset();
        m_otherPackets.clear();
        m_replyHalted = false;
    }
    m_streamSink->PowerOn();
}

void BoardFirmware::Submit(const std::shared_ptr<DeviceTransfer>& transfer) {
    switch (transfer->Endpoint()) {
        case 0x00:
            AnswerControl(*transfer);
            return;
        case kCommandEndpoint:
            TakeCommands(*transfer);
            return;
        case kReplyEndpoint:
            AnswerReplyRead(*transfer);
            return;
        case kStreamEndpoint:
            m_streamSink->Take(transfer);
            return;
        default:
            transfer->Fail(link::TransferStatus::Stalled);
    }
}

void BoardFirmware::AnswerControl(DeviceTransfer& transfer) const {
    if (const auto answer = m_descriptors.Answer(transfer.Setup())) {
        transfer.CompleteIn(*answer);
    } else {
        transfer.Fail(link::TransferStatus::Stalled);
    }
}

void BoardFirmware::TakeCommands(DeviceTransfer& transfer) {
    {
        std::lock_guard lock(m_mutex);
        CarryOut(transfer.OutData());
    }
    transfer.CompleteOut(transfer.OutData().size());
}

void BoardFirmware::AnswerReplyRead(DeviceTransfer& transfer) {
    // The reply goes out once; with none waiting the read fails at once instead of waiting
    // for a time-out, so tests of a missing reply cost no time.
    std::optional<std::vector<std::uint8_t>> reply;
    bool halted = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_replyReads;
        if (m_options.replyHaltsAtRead == m_replyReads)
            m_replyHalted = true;
        halted = m_replyHalted;
        if (!halted)
            reply = std::exchange(m_reply, std::nullopt);
    }
    if (halted) {
        transfer.Fail(link::TransferStatus::Stalled);
        return;
    }
    if (reply && m_options.replyLengthLimit) {
        if (*m_options.replyLengthLimit == 0)
            reply.reset();
        else if (reply->size() > *m_options.replyLengthLimit)
            reply->resize(*m_options.replyLengthLimit);
    }
    if (reply && m_options.replyByteFault && *m_options.replyByteFault < reply->size()) {
        std::uint8_t& spoilt = (*reply)[*m_options.replyByteFault];
        spoilt = static_cast<std::uint8_t>(~spoilt);
    }
    if (reply) {
        transfer.CompleteIn(*reply);
    } else {
        transfer.Fail(link::TransferStatus::Error);
    }
}

void BoardFirmware::CarryOut(std::span<const std::uint8_t> packet) {
    if (IsRegisterPacket(packet)) {
        CarryOutRegisterPacket(packet);
    } else if (packet.size() >= 2 && packet[0] == kOffsetsRequest && packet[1] == kDacWrite) {
        AnswerOffsetsRequest(packet);
    } else {
        m_otherPackets.emplace_back(packet.begin(), packet.end());
    }
}

void BoardFirmware::CarryOutRegisterPacket(std::span<const std::uint8_t> packet) {
    const std::uint8_t address = packet[1];
    if (address == kClockGeneratorWrite) {
        for (std::size_t i = 2; i < packet.size(); i += 2)
            m_clock.Write(packet[i], packet[i + 1]);
        m_streamSink->ClockProgrammed(m_clock.SampleRate());
        return;
    }
    if (std::ranges::equal(packet, kProbe))
        m_dac.CountProbe();
    if (address == kDacWrite) {
        for (std::size_t i = 2; i < packet.size(); i += 2)
            m_dac.Write(packet[i], packet[i + 1]);
    }
    // The reply has the request's layout, each value what the register holds after the
    // whole packet.
    std::vector<std::uint8_t> reply(packet.begin(), packet.end());
    for (std::size_t i = 2; i < reply.size(); i += 2)
        reply[i + 1] = m_dac.ReadBack(reply[i]);
    m_reply = std::move(reply);
}

void BoardFirmware::AnswerOffsetsRequest(std::span<const std::uint8_t> packet) {
    // Channel k's offset replaces byte 3 + 2k; the rest echoes the request.
    std::vector<std::uint8_t> reply(packet.begin(), packet.end());
    for (std::size_t k = 0; k < m_options.offsets.size() && 3 + 2 * k < reply.size(); ++k) {
        reply[3 + 2 * k] = static_cast<std::uint8_t>(m_options.offsets[k]);
    }
    m_reply = std::move(reply);
}

DacRegisters BoardFirmware::DacRegisterContents() const {
    std::lock_guard lock(m_mutex);
    return m_dac.Registers();
}

int BoardFirmware::ClockRate() const {
    std::lock_guard lock(m_mutex);
    return m_clock.SampleRate();
}

std::optional<std::vector<std::uint8_t>> BoardFirmware::PendingReply() const {
    std::lock_guard lock(m_mutex);
    return m_reply;
}

std::vector<std::vector<std::uint8_t>> BoardFirmware::OtherPackets() const {
    std::lock_guard lock(m_mutex);
    return m_otherPackets;
}

}  // namespace velmor8::sim
