#include "link/usb_device.h"

#include <algorithm>

#include "diag/log.h"

namespace velmor8::link {
namespace {

// After a cancellation this is only the length of one wait in a loop, not a limit.
constexpr auto kTransferGiveUp = std::chrono::seconds(10);

EndpointDescriptor ControlDescriptor() {
    EndpointDescriptor descriptor;
    descriptor.address = 0x00;
    descriptor.type = EndpointType::Control;
    descriptor.maxPacketSize = 64;
    return descriptor;
}

bool Succeeded(const PendingTransfer& transfer) {
    return transfer.Status() == TransferStatus::Completed;
}

std::span<std::uint8_t> Span(std::uint8_t* buffer, long length) {
    return {buffer, static_cast<std::size_t>(std::max(0L, length))};
}

const char* FailureText(OpenFailure::Reason reason) {
    switch (reason) {
        case OpenFailure::Reason::None:
            break;
        case OpenFailure::Reason::Gone:
            return "it has gone";
        case OpenFailure::Reason::AccessDenied:
            return "this user may not open it";
        case OpenFailure::Reason::HeldElsewhere:
            return "another program holds it";
        case OpenFailure::Reason::Other:
            return "the system refused";
    }
    return "no reason given";
}

}  // namespace

CUsbEndpoint::CUsbEndpoint(UsbDeviceHandle& device, const EndpointDescriptor& descriptor,
                           std::atomic<bool>& deviceGaveUp)
    : m_device(device), m_descriptor(descriptor), m_deviceGaveUp(deviceGaveUp) {}

void CUsbEndpoint::NoteOutcome(const PendingTransfer& transfer) {
    if (transfer.Status() == TransferStatus::NoDevice &&
        !m_deviceGone.exchange(true, std::memory_order_acq_rel)) {
        VELMOR8_LOG(Link, Info) << "endpoint " << diag::Hex{Address()} << ": the device has gone";
    }
}

bool CUsbEndpoint::Transfer(std::uint8_t* buffer, long& length) {
    if (DeviceGaveUp()) {
        length = 0;
        return false;
    }
    auto transfer = m_device.Submit(m_descriptor.address, Span(buffer, length));
    return Await(*transfer, length);
}

// The buffer is free once this returns: a transfer given up is cancelled and awaited.
bool CUsbEndpoint::Await(PendingTransfer& transfer, long& length) {
    if (!transfer.Wait(kTransferGiveUp)) {
        transfer.Cancel();
        while (!transfer.Wait(kTransferGiveUp)) {
        }
        m_deviceGaveUp.store(true, std::memory_order_release);
        VELMOR8_LOG(Link, Warning) << "endpoint " << diag::Hex{Address()}
                                   << ": no answer in 10 s, the transfer was given up";
        NoteOutcome(transfer);
        length = 0;
        return false;
    }
    NoteOutcome(transfer);
    const bool ok = Succeeded(transfer);
    length = ok ? static_cast<long>(transfer.ActualLength()) : 0;
    return ok;
}

TransferHandle CUsbEndpoint::BeginTransfer(std::uint8_t* buffer, long length) {
    if (DeviceGaveUp())
        return TransferHandle{};
    return TransferHandle{m_device.Submit(m_descriptor.address, Span(buffer, length))};
}

bool CUsbEndpoint::WaitTransfer(TransferHandle& handle, int milliseconds) {
    if (!handle.pending)
        return true;
    const bool ended = handle.pending->Wait(std::chrono::milliseconds(milliseconds));
    if (ended)
        NoteOutcome(*handle.pending);
    return ended;
}

bool CUsbEndpoint::FinishTransfer(TransferHandle& handle, long& length) {
    if (!handle.pending) {
        length = 0;
        return false;
    }
    PendingTransfer& transfer = *handle.pending;
    if (!transfer.Wait(std::chrono::milliseconds(0))) {
        transfer.Cancel();
        while (!transfer.Wait(kTransferGiveUp)) {
        }
    }
    NoteOutcome(transfer);
    const bool ok = Succeeded(transfer);
    length = ok ? static_cast<long>(transfer.ActualLength()) : 0;
    // Must follow the reads of status and length, since it destroys the transfer. A second call
    // then returns false with length 0.
    handle.pending.reset();
    return ok;
}

void CUsbEndpoint::SetTransferSize(long bytes) {
    // A descriptor with packet size 0 would otherwise cause a division by zero below.
    const long packet = std::max(1, MaxPacketSize());
    // With packets of 64, 100 bytes give (100 + 63) / 64 = 2 packets, so 128; 0 stays 0.
    m_transferSize = (std::max(0L, bytes) + packet - 1) / packet * packet;
}

CUsbControlEndpoint::CUsbControlEndpoint(UsbDeviceHandle& device, std::atomic<bool>& deviceGaveUp)
    : CUsbEndpoint(device, ControlDescriptor(), deviceGaveUp) {}

bool CUsbControlEndpoint::Transfer(std::uint8_t* buffer, long& length) {
    if (DeviceGaveUp()) {
        length = 0;
        return false;
    }
    SetupPacket setup;
    setup.bmRequestType = static_cast<std::uint8_t>(
        static_cast<int>(Dir) << 7 | static_cast<int>(ReqType) << 5 | static_cast<int>(Target));
    setup.bRequest = ReqCode;
    setup.wValue = Value;
    setup.wIndex = Index;
    setup.wLength = static_cast<std::uint16_t>(std::clamp(length, 0L, 0xFFFFL));
    auto transfer = m_device.SubmitControl(setup, Span(buffer, setup.wLength));
    return Await(*transfer, length);
}

CUsbDevice::CUsbDevice(UsbBackend& backend) : m_backend(backend) {
    Open(0);
}

CUsbDevice::~CUsbDevice() {
    Close();
}

int CUsbDevice::GetDeviceCount() {
    return std::clamp(m_backend.DeviceCount(), 0, 255);
}

bool CUsbDevice::Open(int index) {
    Close();
    m_lastFailure = OpenFailure{};
    m_location = m_backend.Listed(index).location;
    m_handle = m_backend.Open(index, m_lastFailure);
    if (!m_handle) {
        VELMOR8_LOG(Link, Info) << "device " << index << " ("
                                << diag::Hex{m_lastFailure.vendorId, 4} << ':'
                                << diag::Hex{m_lastFailure.productId, 4}
                                << ") cannot be opened: " << FailureText(m_lastFailure.reason);
        return false;
    }
    m_lastFailure = OpenFailure{};
    VELMOR8_LOG(Link, Debug) << "device " << index << " opened: " << diag::Hex{VendorId(), 4} << ':'
                             << diag::Hex{ProductId(), 4} << ", \"" << GetDeviceName() << "\", "
                             << m_handle->Endpoints().size() << " endpoints";

    m_gaveUp.store(false, std::memory_order_release);
    m_control = std::make_unique<CUsbControlEndpoint>(*m_handle, m_gaveUp);
    m_endpointList.push_back(m_control.get());
    for (const EndpointDescriptor& descriptor : m_handle->Endpoints()) {
        m_endpoints.push_back(std::make_unique<CUsbEndpoint>(*m_handle, descriptor, m_gaveUp));
        CUsbEndpoint* endpoint = m_endpoints.back().get();
        m_endpointList.push_back(endpoint);
        if (!m_interruptIn && descriptor.type == EndpointType::Interrupt && descriptor.IsIn()) {
            m_interruptIn = endpoint;
        }
        if (!m_bulkOut && descriptor.type == EndpointType::Bulk && !descriptor.IsIn()) {
            m_bulkOut = endpoint;
        }
    }
    return true;
}

void CUsbDevice::Close() {
    m_interruptIn = nullptr;
    m_bulkOut = nullptr;
    m_endpointList.clear();
    m_endpoints.clear();
    m_control.reset();
    m_handle.reset();
}

bool CUsbDevice::Gone() const {
    if (!m_handle)
        return false;
    return m_handle->Gone() ||
           std::ranges::any_of(m_endpointList,
                               [](const CUsbEndpoint* endpoint) { return endpoint->DeviceGone(); });
}

DeviceDescriptorBytes CUsbDevice::GetDeviceDescriptor() const {
    return m_handle ? m_handle->DeviceDescriptor() : DeviceDescriptorBytes{};
}

std::uint16_t CUsbDevice::VendorId() const {
    const DeviceDescriptorBytes d = GetDeviceDescriptor();
    // Low byte first: 0x34 and 0x12 give 0x1234.
    return static_cast<std::uint16_t>(d[8] | d[9] << 8);
}

std::uint16_t CUsbDevice::ProductId() const {
    const DeviceDescriptorBytes d = GetDeviceDescriptor();
    return static_cast<std::uint16_t>(d[10] | d[11] << 8);
}

std::string CUsbDevice::GetDeviceName() {
    return m_handle ? m_handle->ProductName() : "";
}

std::string CUsbDevice::GetSerialNumber() {
    return m_handle ? m_handle->SerialNumber() : "";
}

}  // namespace velmor8::link
