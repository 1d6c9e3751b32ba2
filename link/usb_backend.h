// What the USB access layer needs from whatever carries the bytes: libusb for real boards,
// the emulated bus for tests and the demo mode. Everything above this interface is the same
// for both.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmor8::link {

enum class EndpointType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct EndpointDescriptor {
    std::uint8_t address = 0;  // bit 7 set: IN (device to host)
    EndpointType type = EndpointType::Bulk;
    std::uint16_t maxPacketSize = 0;

    bool IsIn() const { return (address & 0x80) != 0; }

    friend bool operator==(const EndpointDescriptor&, const EndpointDescriptor&) = default;
};

struct SetupPacket {
    std::uint8_t bmRequestType = 0;  // bit 7: device to host; bits 6..5: type; 4..0: recipient
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
};

using DeviceDescriptorBytes = std::array<std::uint8_t, 18>;

// Where a device sits: its bus number and the hub ports from the root hub down to it. It stays
// the same while the device stays in its port, through power cycles and new identities.
struct DeviceLocation {
    int bus = 0;
    std::vector<int> ports;

    friend bool operator==(const DeviceLocation&, const DeviceLocation&) = default;
};

// What the bus tells of a device without opening it: where it is and who it says it is.
struct ListedDevice {
    DeviceLocation location;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

enum class TransferStatus {
    Pending,
    Completed,
    Cancelled,
    Stalled,
    NoDevice,  // the device went away: never resubmit, close it
    Error,
};

// One submitted transfer. The buffer passed at submission belongs to the transfer until
// it is no longer Pending; the object may be destroyed only then (destroying a pending
// transfer cancels it and waits for it first).
class PendingTransfer {
public:
    virtual ~PendingTransfer() = default;
    // Waits up to the timeout; true once the transfer is no longer pending.
    virtual bool Wait(std::chrono::milliseconds timeout) = 0;
    // Asks for cancellation and returns at once; Wait then sees it end.
    virtual void Cancel() = 0;
    virtual TransferStatus Status() const = 0;
    virtual std::size_t ActualLength() const = 0;
};

// An opened device with interface 0 claimed.
class UsbDeviceHandle {
public:
    virtual ~UsbDeviceHandle() = default;
    virtual DeviceDescriptorBytes DeviceDescriptor() const = 0;
    virtual std::string ProductName() = 0;
    // The serial number string, read from the device; empty when it has none, without asking.
    virtual std::string SerialNumber() = 0;
    // The endpoints of the current interface setting, in descriptor order (without EP0).
    virtual std::vector<EndpointDescriptor> Endpoints() const = 0;
    // Bulk or interrupt transfer on the endpoint with this address, in its direction.
    virtual std::unique_ptr<PendingTransfer> Submit(std::uint8_t endpointAddress,
                                                    std::span<std::uint8_t> buffer) = 0;
    // Control transfer on endpoint 0; setup.wLength equals buffer.size().
    virtual std::unique_ptr<PendingTransfer> SubmitControl(const SetupPacket& setup,
                                                           std::span<std::uint8_t> buffer) = 0;
    // True once the device is known to have left the bus (pulled, or power-cycled into a new
    // device): the handle never reaches it again. A handle that cannot ask its bus answers
    // false and leaves it to its transfers' ends, which CUsbDevice watches as well.
    virtual bool Gone() const = 0;
};

// Why Open gave no handle, with the identifiers read without opening (0 when unknown).
struct OpenFailure {
    // HeldElsewhere: another program has claimed the device's interface.
    enum class Reason { None, Gone, AccessDenied, HeldElsewhere, Other };
    Reason reason = Reason::None;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // Devices that may be ours, in a stable bus order.
    virtual int DeviceCount() = 0;
    // The device at this index of the last count, without opening it; all zero past the end.
    virtual ListedDevice Listed(int index) = 0;
    // nullptr when the device cannot be opened (gone, in use, or no permission); failure
    // then says why.
    virtual std::unique_ptr<UsbDeviceHandle> Open(int index, OpenFailure& failure) = 0;
    // Called, from any thread, whenever a device arrives or leaves. It must only hand the
    // news on (post an event); it may be called twice for one change.
    virtual void SetDeviceChangeCallback(std::function<void()> callback) = 0;
};

}  // namespace velmor8::link
