#include "sim/emulated_device_handle.h"

#include <algorithm>
#include <array>

#include "sim/usb_descriptors.h"

namespace velmor8::sim {
namespace {

// usbfs refuses a control transfer with a larger data stage.
constexpr std::size_t kLinuxControlLimit = 4096;
// How long a name read may take before it counts as no name; libusb callers use about this.
constexpr auto kNameReadTimeout = std::chrono::milliseconds(1000);
constexpr std::uint16_t kEnglishUs = 0x0409;

// The host's side of a transfer on a frozen endpoint. Nothing but a cancel or the unplug can
// end it, so a wait that finds it pending would only spend its time and time out: it times
// out at once and tells the attachment how long it would have lasted.
class FrozenTransfer final : public link::PendingTransfer {
public:
    FrozenTransfer(std::unique_ptr<link::PendingTransfer> transfer,
                   std::shared_ptr<Attachment> attachment)
        : m_transfer(std::move(transfer)), m_attachment(std::move(attachment)) {}

    bool Wait(std::chrono::milliseconds timeout) override {
        if (m_transfer->Wait(std::chrono::milliseconds(0)))
            return true;
        m_attachment->NoteFrozenWait(timeout);
        return false;
    }
    void Cancel() override { m_transfer->Cancel(); }
    link::TransferStatus Status() const override { return m_transfer->Status(); }
    std::size_t ActualLength() const override { return m_transfer->ActualLength(); }

private:
    const std::unique_ptr<link::PendingTransfer> m_transfer;
    const std::shared_ptr<Attachment> m_attachment;
};

}  // namespace

EmulatedDeviceHandle::EmulatedDeviceHandle(std::shared_ptr<Attachment> attachment)
    : m_attachment(std::move(attachment)) {}

link::DeviceDescriptorBytes EmulatedDeviceHandle::DeviceDescriptor() const {
    return m_attachment->Descriptor();
}

std::vector<link::EndpointDescriptor> EmulatedDeviceHandle::Endpoints() const {
    return m_attachment->Endpoints();
}

std::string EmulatedDeviceHandle::ProductName() {
    return ReadString(m_attachment->Descriptor()[kProductStringOffset]);
}

std::string EmulatedDeviceHandle::SerialNumber() {
    return ReadString(m_attachment->Descriptor()[kSerialStringOffset]);
}

std::string EmulatedDeviceHandle::ReadString(std::uint8_t index) {
    if (index == 0)
        return "";
    std::array<std::uint8_t, 255> buffer{};
    const link::SetupPacket setup = GetStringDescriptorRequest(index, kEnglishUs, buffer.size());
    const auto transfer = SubmitControl(setup, buffer);
    if (!transfer->Wait(kNameReadTimeout) ||
        transfer->Status() != link::TransferStatus::Completed) {
        return "";
    }
    return DecodeStringDescriptor(std::span(buffer).first(transfer->ActualLength()));
}

std::unique_ptr<link::PendingTransfer> EmulatedDeviceHandle::Submit(
    std::uint8_t endpointAddress, std::span<std::uint8_t> buffer) {
    const std::vector<link::EndpointDescriptor>& endpoints = m_attachment->Endpoints();
    const bool known = std::any_of(
        endpoints.begin(), endpoints.end(),
        [&](const link::EndpointDescriptor& e) { return e.address == endpointAddress; });
    return Start(endpointAddress, std::nullopt, buffer, !known);
}

std::unique_ptr<link::PendingTransfer> EmulatedDeviceHandle::SubmitControl(
    const link::SetupPacket& setup, std::span<std::uint8_t> buffer) {
    const bool refused = setup.wLength != buffer.size() || buffer.size() > kLinuxControlLimit;
    return Start(0x00, setup, buffer, refused);
}

std::unique_ptr<link::PendingTransfer> EmulatedDeviceHandle::Start(
    std::uint8_t endpoint, std::optional<link::SetupPacket> setup, std::span<std::uint8_t> buffer,
    bool refused) {
    auto transfer = std::make_shared<EmulatedTransfer>(m_attachment->Trace(), m_attachment->Id(),
                                                       endpoint, setup, buffer);
    // Asked before the submit: a freeze that comes between the two leaves a transfer that
    // is waited for in real time, which is slow but still true.
    const bool frozen = !refused && m_attachment->Frozen(endpoint);
    if (refused) {
        transfer->Fail(link::TransferStatus::Error);
    } else {
        m_attachment->Submit(transfer);
    }
    auto host = std::make_unique<HostTransfer>(std::move(transfer));
    if (frozen)
        return std::make_unique<FrozenTransfer>(std::move(host), m_attachment);
    return host;
}

}  // namespace velmor8::sim
