#include "sim/attachment.h"

#include <algorithm>

namespace velmor8::sim {

Attachment::Attachment(DeviceId id, link::DeviceLocation location,
                       std::shared_ptr<EmulatedDevice> device, std::shared_ptr<TransferTrace> trace)
    : m_id(id),
      m_location(std::move(location)),
      m_device(std::move(device)),
      m_trace(std::move(trace)),
      m_descriptor(m_device->DeviceDescriptor()),
      m_endpoints(m_device->Endpoints()) {}

void Attachment::Submit(const std::shared_ptr<EmulatedTransfer>& transfer) {
    std::lock_guard lock(m_mutex);
    if (!m_connected) {
        transfer->Fail(link::TransferStatus::NoDevice);
        return;
    }
    // Ended transfers are dropped from the list once it has doubled since the last time, so
    // a stream that keeps 32 in flight does not look at all of them on every submit.
    if (m_inFlight.size() >= m_pruneAt) {
        std::erase_if(m_inFlight, [](const std::weak_ptr<EmulatedTransfer>& weak) {
            const std::shared_ptr<EmulatedTransfer> kept = weak.lock();
            return !kept || kept->Ended();
        });
        m_pruneAt = std::max(kMinPruneAt, 2 * m_inFlight.size());
    }
    m_inFlight.push_back(transfer);
    if (m_frozen.contains(transfer->Endpoint()))
        return;

    const auto held = m_held.find(transfer->Endpoint());
    if (held != m_held.end()) {
        held->second.push_back(transfer);
        m_heldSignal.notify_all();
        return;
    }
    PassToDevice(transfer);
}

void Attachment::PassToDevice(const std::shared_ptr<EmulatedTransfer>& transfer) {
    if (!transfer->Ended())
        m_device->Submit(transfer);
}

void Attachment::Disconnect() {
    std::lock_guard lock(m_mutex);
    m_connected = false;
    for (const std::weak_ptr<EmulatedTransfer>& weak : m_inFlight) {
        if (const std::shared_ptr<EmulatedTransfer> transfer = weak.lock()) {
            transfer->Fail(link::TransferStatus::NoDevice);
        }
    }
    m_inFlight.clear();
    m_held.clear();
    m_heldSignal.notify_all();
}

bool Attachment::Connected() const {
    std::lock_guard lock(m_mutex);
    return m_connected;
}

void Attachment::Hold(std::uint8_t endpoint) {
    std::lock_guard lock(m_mutex);
    if (m_connected)
        m_held.try_emplace(endpoint);
}

bool Attachment::WaitUntilHeld(std::uint8_t endpoint, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_heldSignal.wait_for(lock, timeout, [&] {
        if (!m_connected)
            return true;
        const auto held = m_held.find(endpoint);
        return held != m_held.end() && !held->second.empty();
    }) && m_connected;
}

void Attachment::Release(std::uint8_t endpoint) {
    std::lock_guard lock(m_mutex);
    const auto held = m_held.find(endpoint);
    if (held == m_held.end())
        return;
    const std::deque<std::shared_ptr<EmulatedTransfer>> waiting = std::move(held->second);
    m_held.erase(held);
    for (const std::shared_ptr<EmulatedTransfer>& transfer : waiting)
        PassToDevice(transfer);
}

void Attachment::Freeze(std::uint8_t endpoint) {
    std::lock_guard lock(m_mutex);
    if (m_connected)
        m_frozen.insert(endpoint);
}

bool Attachment::Frozen(std::uint8_t endpoint) const {
    std::lock_guard lock(m_mutex);
    return m_frozen.contains(endpoint);
}

void Attachment::NoteFrozenWait(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    m_frozenWaits.push_back(timeout);
}

std::vector<std::chrono::milliseconds> Attachment::FrozenWaits() const {
    std::lock_guard lock(m_mutex);
    return m_frozenWaits;
}

}  // namespace velmor8::sim
