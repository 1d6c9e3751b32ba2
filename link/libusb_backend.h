// Real boards through libusb: the backend that the program uses whenever it is not running on
// the emulated bus.
#pragma once

#include <functional>
#include <memory>

#include "link/usb_backend.h"

namespace velmor8::link {

// The name of the backend's event thread, as ps, top and debuggers show it.
inline constexpr const char* kUsbEventThreadName = "velmor8-usb";

// Counts the attached devices that have one of the identities of our board's bridge, in bus
// order, and opens them with interface 0 claimed; every other device, also one with the
// bridge maker's vendor identifier, is neither counted, opened nor watched. One thread of its own
// runs libusb's events (transfer completions and hotplug) for as long as it lives. Where libusb
// cannot start, as on a machine without USB, it simply has no devices.
//
// Every handle it opened must be destroyed before it is.
class LibusbBackend final : public UsbBackend {
public:
    LibusbBackend();
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    int DeviceCount() override;
    // Where the device sits comes from libusb's bus number and port numbers, which on Linux
    // are those of the kernel's name for it.
    ListedDevice Listed(int index) override;
    // A failed open names the reason and the identifiers read from the descriptor. Opening a
    // device that this program already holds open shares that open and its claim.
    std::unique_ptr<UsbDeviceHandle> Open(int index, OpenFailure& failure) override;
    // Safe from any thread at any time. The callback runs with a lock held that this also
    // takes, so once it returns the previous callback is neither running nor called again.
    void SetDeviceChangeCallback(std::function<void()> callback) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace velmor8::link
