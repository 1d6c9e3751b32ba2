#include "sim/emulated_bus.h"

#include <algorithm>
#include <stdexcept>

#include "sim/emulated_device_handle.h"

namespace velmor8::sim {
namespace {

std::uint16_t Field(const link::DeviceDescriptorBytes& descriptor, std::size_t offset) {
    // Descriptor fields are little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(descriptor[offset] | descriptor[offset + 1] << 8);
}

}  // namespace

EmulatedBus::EmulatedBus() : m_trace(std::make_shared<TransferTrace>()) {}

EmulatedBus::~EmulatedBus() {
    std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<Attachment>& attachment : m_attached)
        attachment->Disconnect();
}

int EmulatedBus::DeviceCount() {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_attached.size());
}

link::ListedDevice EmulatedBus::Listed(int index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_attached.size()))
        return {};
    const Attachment& attachment = *m_attached[static_cast<std::size_t>(index)];
    return {attachment.Location(), Field(attachment.Descriptor(), 8),
            Field(attachment.Descriptor(), 10)};
}

std::unique_ptr<link::UsbDeviceHandle> EmulatedBus::Open(int index, link::OpenFailure& failure) {
    std::lock_guard lock(m_mutex);
    failure = link::OpenFailure{};
    // The list may have shrunk since the caller read DeviceCount, so an index past its end is
    // reported as a device that has gone.
    if (index < 0 || index >= static_cast<int>(m_attached.size())) {
        failure.reason = link::OpenFailure::Reason::Gone;
        return nullptr;
    }
    const std::shared_ptr<Attachment>& attachment = m_attached[index];
    const EmulatedDevice& device = *attachment->Device();
    if (device.AccessDenied() || device.HeldElsewhere()) {
        // A device that is both denied and held elsewhere reports AccessDenied.
        failure.reason = device.AccessDenied() ? link::OpenFailure::Reason::AccessDenied
                                               : link::OpenFailure::Reason::HeldElsewhere;
        // idVendor and idProduct sit at offsets 8 and 10 of a USB device descriptor; the caller
        // gets no handle to read them from.
        failure.vendorId = Field(attachment->Descriptor(), 8);
        failure.productId = Field(attachment->Descriptor(), 10);
        return nullptr;
    }
    return std::make_unique<EmulatedDeviceHandle>(attachment);
}

void EmulatedBus::SetDeviceChangeCallback(std::function<void()> callback) {
    std::lock_guard lock(m_callbackMutex);
    m_callback = std::move(callback);
}

DeviceId EmulatedBus::Plug(std::shared_ptr<EmulatedDevice> device, std::vector<int> ports) {
    if (!device)
        throw std::invalid_argument("no device to plug");
    DeviceId id = 0;
    {
        std::lock_guard lock(m_mutex);
        const bool present = std::ranges::any_of(
            m_attached, [&](const auto& attachment) { return attachment->Device() == device; });
        if (present)
            throw std::logic_error("the device is plugged already");
        const auto taken = [&](const std::vector<int>& place) {
            return std::ranges::any_of(m_attached, [&](const auto& attachment) {
                return attachment->Location().ports == place;
            });
        };
        if (ports.empty()) {
            ports = {1};
            while (taken(ports))
                ++ports[0];
        } else if (taken(ports) || std::ranges::any_of(ports, [](int port) { return port < 1; })) {
            throw std::logic_error("the port is taken, or there is no such port");
        }
        device->PowerOn();
        id = m_nextId++;
        m_attached.push_back(std::make_shared<Attachment>(
            id, link::DeviceLocation{kBusNumber, std::move(ports)}, std::move(device), m_trace));
    }
    NotifyDeviceChange();
    return id;
}

bool EmulatedBus::Unplug(DeviceId id) {
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::ranges::find_if(
            m_attached, [&](const auto& attachment) { return attachment->Id() == id; });
        if (found == m_attached.end())
            return false;
        (*found)->Disconnect();
        m_attached.erase(found);
    }
    NotifyDeviceChange();
    return true;
}

DeviceId EmulatedBus::Replug(DeviceId id) {
    const std::shared_ptr<Attachment> attachment = Find(id);
    if (!attachment || !Unplug(id))
        return 0;
    return Plug(attachment->Device(), attachment->Location().ports);
}

std::vector<DeviceId> EmulatedBus::Devices() const {
    std::lock_guard lock(m_mutex);
    std::vector<DeviceId> ids;
    for (const std::shared_ptr<Attachment>& attachment : m_attached) {
        ids.push_back(attachment->Id());
    }
    return ids;
}

bool EmulatedBus::HoldEndpoint(DeviceId id, std::uint8_t endpoint) {
    const std::shared_ptr<Attachment> attachment = Find(id);
    if (!attachment)
        return false;
    attachment->Hold(endpoint);
    return true;
}

bool EmulatedBus::WaitUntilHeld(DeviceId id, std::uint8_t endpoint,
                                std::chrono::milliseconds timeout) {
    // The bus lock is not held while waiting, so another thread can unplug meanwhile.
    const std::shared_ptr<Attachment> attachment = Find(id);
    return attachment && attachment->WaitUntilHeld(endpoint, timeout);
}

bool EmulatedBus::ReleaseEndpoint(DeviceId id, std::uint8_t endpoint) {
    const std::shared_ptr<Attachment> attachment = Find(id);
    if (!attachment)
        return false;
    attachment->Release(endpoint);
    return true;
}

bool EmulatedBus::FreezeEndpoint(DeviceId id, std::uint8_t endpoint) {
    const std::shared_ptr<Attachment> attachment = Find(id);
    if (!attachment)
        return false;
    attachment->Freeze(endpoint);
    return true;
}

std::vector<std::chrono::milliseconds> EmulatedBus::FrozenWaits(DeviceId id) const {
    const std::shared_ptr<Attachment> attachment = Find(id);
    return attachment ? attachment->FrozenWaits() : std::vector<std::chrono::milliseconds>{};
}

std::shared_ptr<Attachment> EmulatedBus::Find(DeviceId id) const {
    std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find_if(
        m_attached, [&](const auto& attachment) { return attachment->Id() == id; });
    // Returns a shared pointer of the caller's own, so the attachment outlives its removal from
    // the list once the lock is gone.
    return found == m_attached.end() ? nullptr : *found;
}

void EmulatedBus::NotifyDeviceChange() {
    // Held throughout the call, so the callback must not plug or unplug either: that would lock
    // this mutex again on the same thread.
    std::lock_guard lock(m_callbackMutex);
    if (m_callback)
        m_callback();
}

}  // namespace velmor8::sim
