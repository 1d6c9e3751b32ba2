// The emulated USB bus: the backend that tests and the demo mode use in place of libusb.
// Devices are plugged, unplugged and replugged at any time from any thread; each change
// raises the same device-change notification as libusb hotplug.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/usb_backend.h"
#include "sim/attachment.h"
#include "sim/emulated_device.h"
#include "sim/transfer_trace.h"

namespace velmor8::sim {

class EmulatedBus final : public link::UsbBackend {
public:
    EmulatedBus();
    // Every device goes away, without a notification; handles still held see NoDevice.
    ~EmulatedBus() override;
    EmulatedBus(const EmulatedBus&) = delete;
    EmulatedBus& operator=(const EmulatedBus&) = delete;

    // link::UsbBackend. Devices are listed in plug order.
    int DeviceCount() override;
    // Bus 1, and the port the device was plugged into.
    link::ListedDevice Listed(int index) override;
    std::unique_ptr<link::UsbDeviceHandle> Open(int index, link::OpenFailure& failure) override;
    // The callback runs on the thread that plugs or unplugs, with no lock of the bus held,
    // so it may read DeviceCount. It must not set a new callback itself; once
    // SetDeviceChangeCallback has returned, the old one is not called again.
    void SetDeviceChangeCallback(std::function<void()> callback) override;

    // Powers the device up from its power-on state and lists it last, in this port: the hub
    // ports from the root hub down, {4, 2} for "1-4.2" (any hubs on the way are taken as there).
    // Without a port it goes into the lowest free port of the root hub. A model may be on the
    // bus only once at a time, and a port holds one device.
    DeviceId Plug(std::shared_ptr<EmulatedDevice> device, std::vector<int> ports = {});
    // False when no device with this id is plugged.
    bool Unplug(DeviceId id);
    // Unplug and plug again, which power-cycles a bus-powered board: the device comes back
    // last in the list under a new id (0 when id was not plugged), in the same port, and
    // handles opened before never reach it.
    DeviceId Replug(DeviceId id);
    std::vector<DeviceId> Devices() const;
    // The bus the devices are on, as a host numbers it.
    static constexpr int kBusNumber = 1;

    // To hold a transfer in flight: while an endpoint (0x00 for endpoint 0) is held, its
    // transfers stay pending, in order, until ReleaseEndpoint passes them to the device.
    // Cancel and Unplug end them as they would any transfer. All false for an unknown id.
    bool HoldEndpoint(DeviceId id, std::uint8_t endpoint);
    // Blocks until a transfer waits on the held endpoint: true, or false on time-out or
    // unplug.
    bool WaitUntilHeld(DeviceId id, std::uint8_t endpoint, std::chrono::milliseconds timeout);
    bool ReleaseEndpoint(DeviceId id, std::uint8_t endpoint);

    // For a transfer that never completes: while an endpoint (0x00 for endpoint 0) is frozen,
    // its transfers never reach the device and never end by themselves; a cancel or the
    // unplug ends them. As nothing else can end them, a wait on one that would spend its time
    // and then time out times out at once, so a test of a host's give-up costs no wall time;
    // FrozenWaits lists how long each such wait would have lasted. The freeze lasts until the
    // unplug. All false or empty for an unknown id.
    bool FreezeEndpoint(DeviceId id, std::uint8_t endpoint);
    std::vector<std::chrono::milliseconds> FrozenWaits(DeviceId id) const;

    TransferTrace& Trace() { return *m_trace; }

    // A plugged device as a host of another kind reaches it: one that carries transfers to
    // it itself instead of through Open (the mocked Linux usbfs under the libusb tests).
    // Null for an id that is not plugged.
    std::shared_ptr<Attachment> Find(DeviceId id) const;

private:
    void NotifyDeviceChange();

    const std::shared_ptr<TransferTrace> m_trace;

    mutable std::mutex m_mutex;  // guards the device list and the next id
    std::vector<std::shared_ptr<Attachment>> m_attached;
    DeviceId m_nextId = 1;

    // Held while the callback runs, so replacing it waits for a call under way.
    std::mutex m_callbackMutex;
    std::function<void()> m_callback;
};

}  // namespace velmor8::sim
