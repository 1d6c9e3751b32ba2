#include "sim/hostile_device.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

constexpr std::size_t kEndpointCountLimit = 33;
constexpr std::size_t kEndpointBytes = 4;
constexpr std::size_t kLongReplyUnit = 16;

enum Outcome : std::uint8_t { kComplete = 0, kStall = 1, kError = 2, kOddLength = 3 };

}  // namespace

HostileScript ReadHostileScript(std::span<const std::uint8_t> bytes) {
    HostileScript script;
    const std::size_t descriptorLength = std::min(bytes.size(), script.descriptor.size());
    std::copy_n(bytes.begin(), descriptorLength, script.descriptor.begin());
    bytes = bytes.subspan(descriptorLength);
    if (bytes.empty())
        return script;
    const std::size_t count = bytes[0] % kEndpointCountLimit;
    bytes = bytes.subspan(1);
    for (std::size_t i = 0; i < count && bytes.size() >= kEndpointBytes; ++i) {
        link::EndpointDescriptor endpoint;
        endpoint.address = bytes[0];
        endpoint.type = static_cast<link::EndpointType>(bytes[1] & 3);
        endpoint.maxPacketSize = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
        script.endpoints.push_back(endpoint);
        bytes = bytes.subspan(kEndpointBytes);
    }
    script.answers.assign(bytes.begin(), bytes.end());
    return script;
}

HostileDevice::HostileDevice(HostileScript script) : m_script(std::move(script)) {}

bool HostileDevice::Next(std::uint8_t& byte) {
    if (m_next >= m_script.answers.size())
        return false;
    byte = m_script.answers[m_next++];
    return true;
}

void HostileDevice::Submit(const std::shared_ptr<DeviceTransfer>& transfer) {
    const std::lock_guard lock(m_mutex);
    std::uint8_t outcome = 0;
    if (!Next(outcome)) {
        transfer->Fail(link::TransferStatus::Error);
        return;
    }
    outcome %= 4;
    if (outcome == kStall || outcome == kError) {
        transfer->Fail(outcome == kStall ? link::TransferStatus::Stalled
                                         : link::TransferStatus::Error);
        return;
    }
    std::uint8_t lengthByte = 0;
    if (!transfer->IsIn()) {
        const std::size_t offered = transfer->OutData().size();
        if (outcome == kOddLength && Next(lengthByte)) {
            transfer->CompleteOut(std::min<std::size_t>(lengthByte, offered));
        } else {
            transfer->CompleteOut(offered);
        }
        return;
    }
    Next(lengthByte);
    const std::size_t wanted = outcome == kOddLength ? lengthByte * kLongReplyUnit : lengthByte;
    const std::size_t available = m_script.answers.size() - m_next;
    const std::size_t length = std::min(wanted, available);
    const std::span<const std::uint8_t> reply(m_script.answers.data() + m_next, length);
    m_next += length;
    transfer->CompleteIn(reply);
}

}  // namespace velmor8::sim
