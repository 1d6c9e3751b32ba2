// One device on the bus from its plug to its unplug. Handles share it, so a handle that
// outlives the unplug finds it disconnected instead of dangling, and the next plug of the
// same model is a new attachment that old handles never reach.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "sim/emulated_device.h"
#include "sim/emulated_transfer.h"
#include "sim/transfer_trace.h"

namespace velmor8::sim {

class Attachment {
public:
    Attachment(DeviceId id, link::DeviceLocation location, std::shared_ptr<EmulatedDevice> device,
               std::shared_ptr<TransferTrace> trace);

    DeviceId Id() const { return m_id; }
    // The port it is plugged into.
    const link::DeviceLocation& Location() const { return m_location; }
    const std::shared_ptr<EmulatedDevice>& Device() const { return m_device; }
    const std::shared_ptr<TransferTrace>& Trace() const { return m_trace; }
    // Read from the device when it arrived, as a host's enumeration does.
    const link::DeviceDescriptorBytes& Descriptor() const { return m_descriptor; }
    const std::vector<link::EndpointDescriptor>& Endpoints() const { return m_endpoints; }

    // Hands the transfer to the device, queues it behind a hold, or ends it with NoDevice
    // once the device is gone.
    void Submit(const std::shared_ptr<EmulatedTransfer>& transfer);

    // The unplug: every transfer in flight or held ends with NoDevice, and so does every
    // later one.
    void Disconnect();
    bool Connected() const;

    // While an endpoint is held its transfers stay pending, in order, until Release hands
    // them to the device; cancelling or an unplug still ends them.
    void Hold(std::uint8_t endpoint);
    // True once a transfer waits on the held endpoint; false on time-out or unplug.
    bool WaitUntilHeld(std::uint8_t endpoint, std::chrono::milliseconds timeout);
    void Release(std::uint8_t endpoint);

    // A frozen endpoint's transfers never reach the device and never end by themselves: only
    // a cancel or the unplug ends them. The host's handle times its waits on them out at once
    // and notes here how long each would have lasted.
    void Freeze(std::uint8_t endpoint);
    bool Frozen(std::uint8_t endpoint) const;
    void NoteFrozenWait(std::chrono::milliseconds timeout);
    std::vector<std::chrono::milliseconds> FrozenWaits() const;

private:
    void PassToDevice(const std::shared_ptr<EmulatedTransfer>& transfer);

    const DeviceId m_id;
    const link::DeviceLocation m_location;
    const std::shared_ptr<EmulatedDevice> m_device;
    const std::shared_ptr<TransferTrace> m_trace;
    const link::DeviceDescriptorBytes m_descriptor;
    const std::vector<link::EndpointDescriptor> m_endpoints;

    // Guards everything below. The device model is called with it held, so an unplug waits
    // for a transfer that is being handed over and the device never sees one after it.
    mutable std::mutex m_mutex;
    std::condition_variable m_heldSignal;
    bool m_connected = true;
    // Every transfer handed over and not yet known to have ended; some may have.
    std::vector<std::weak_ptr<EmulatedTransfer>> m_inFlight;
    static constexpr std::size_t kMinPruneAt = 16;
    std::size_t m_pruneAt = kMinPruneAt;
    std::map<std::uint8_t, std::deque<std::shared_ptr<EmulatedTransfer>>> m_held;
    std::set<std::uint8_t> m_frozen;
    std::vector<std::chrono::milliseconds> m_frozenWaits;
};

}  // namespace velmor8::sim
