// The USB access layer: the device and endpoint objects that the rest of the program uses,
// over a UsbBackend (libusb, or the emulated bus).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/usb_backend.h"

namespace velmor8::link {

// A transfer begun with BeginTransfer. It owns the backend transfer until FinishTransfer.
struct TransferHandle {
    std::unique_ptr<PendingTransfer> pending;
};

class CUsbEndpoint {
public:
    // deviceGaveUp is the device's own record that one of its transfers had to be given up,
    // which every endpoint of the device shares.
    CUsbEndpoint(UsbDeviceHandle& device, const EndpointDescriptor& descriptor,
                 std::atomic<bool>& deviceGaveUp);
    virtual ~CUsbEndpoint() = default;
    CUsbEndpoint(const CUsbEndpoint&) = delete;
    CUsbEndpoint& operator=(const CUsbEndpoint&) = delete;

    // Synchronous transfer in the endpoint's direction. On return length holds the bytes
    // moved (0 after a failure). Gives up after 10 s: the request is cancelled and awaited,
    // and the result is false. Once any transfer of the device has been given up, nothing more
    // reaches the device until it is opened again: a device that let ten seconds pass without
    // an answer would otherwise hold every later transfer for ten seconds more, and the
    // program for minutes.
    virtual bool Transfer(std::uint8_t* buffer, long& length);

    // The same transfer in three steps for overlapped use. WaitTransfer returns false on
    // time-out without cancelling. FinishTransfer sets length to the bytes moved and returns
    // whether the transfer succeeded; a transfer still pending is cancelled and awaited
    // first, so its buffer is free once FinishTransfer returns. After a give-up on the device
    // BeginTransfer starts nothing, and the transfer fails at once.
    TransferHandle BeginTransfer(std::uint8_t* buffer, long length);
    bool WaitTransfer(TransferHandle& handle, int milliseconds);
    bool FinishTransfer(TransferHandle& handle, long& length);

    // Driver-side transfer size, rounded up to a multiple of the max packet size.
    void SetTransferSize(long bytes);
    long TransferSize() const { return m_transferSize; }

    // True once a transfer on this endpoint was seen to end because the device went away.
    // The object stays valid until its device is closed; its later transfers fail at once.
    bool DeviceGone() const { return m_deviceGone.load(std::memory_order_acquire); }
    // True once a synchronous transfer on this endpoint, or on another of its device, had to
    // be given up after its 10 s: the device is there but does not answer.
    bool DeviceGaveUp() const { return m_deviceGaveUp.load(std::memory_order_acquire); }

    int MaxPacketSize() const { return m_descriptor.maxPacketSize; }
    std::uint8_t Address() const { return m_descriptor.address; }
    EndpointType Type() const { return m_descriptor.type; }

protected:
    // Remembers a transfer that ended with NoDevice.
    void NoteOutcome(const PendingTransfer& transfer);
    // Waits for a synchronous transfer, giving it up after 10 s, and notes how it ended.
    bool Await(PendingTransfer& transfer, long& length);

    UsbDeviceHandle& m_device;
    EndpointDescriptor m_descriptor;
    long m_transferSize = 0;
    std::atomic<bool> m_deviceGone = false;
    // The device's, set by whichever thread gave a transfer up, read before every transfer.
    std::atomic<bool>& m_deviceGaveUp;
};

// Endpoint 0 with the setup fields of the next control transfer.
class CUsbControlEndpoint final : public CUsbEndpoint {
public:
    enum class Recipient : std::uint8_t { Device = 0, Interface = 1, Endpoint = 2, Other = 3 };
    enum class RequestType : std::uint8_t { Standard = 0, Class = 1, Vendor = 2 };
    enum class Direction : std::uint8_t { ToDevice = 0, FromDevice = 1 };

    CUsbControlEndpoint(UsbDeviceHandle& device, std::atomic<bool>& deviceGaveUp);

    Recipient Target = Recipient::Device;
    RequestType ReqType = RequestType::Vendor;
    Direction Dir = Direction::ToDevice;
    std::uint8_t ReqCode = 0;
    std::uint16_t Value = 0;
    std::uint16_t Index = 0;

    // Sends the setup fields with wLength = length and carries the data stage.
    bool Transfer(std::uint8_t* buffer, long& length) override;
};

class CUsbDevice {
public:
    // Creation opens device 0, as the driver's class library does.
    explicit CUsbDevice(UsbBackend& backend);
    ~CUsbDevice();
    CUsbDevice(const CUsbDevice&) = delete;
    CUsbDevice& operator=(const CUsbDevice&) = delete;

    int GetDeviceCount();  // 0 to 255
    // Closes any open device, then opens the one with this index. False when it could not
    // be opened; the device then reads as all-zero identifiers and has no endpoints.
    bool Open(int index);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    // True when the open device has left the bus: its handle knows, or one of its transfers
    // ended because the device had gone. A board pulled and plugged back in before anyone
    // counted leaves the device count as it was, and only this tells.
    bool Gone() const;
    // True when a transfer of the open device had to be given up after its 10 s, from which
    // on nothing reaches it until it is opened again (CUsbEndpoint::Transfer).
    bool GaveUp() const { return IsOpen() && m_gaveUp.load(std::memory_order_acquire); }

    DeviceDescriptorBytes GetDeviceDescriptor() const;  // all zero when nothing is open
    std::uint16_t VendorId() const;
    std::uint16_t ProductId() const;
    std::string GetDeviceName();
    // The open device's serial number, read from it; empty when it has none.
    std::string GetSerialNumber();
    // Where the device of the last Open sits, also when it could not be opened.
    const DeviceLocation& Location() const { return m_location; }

    // Entry 0 is endpoint 0; entries 1 onward are the interface's endpoints in descriptor
    // order. Empty when nothing is open.
    const std::vector<CUsbEndpoint*>& Endpoints() const { return m_endpointList; }
    CUsbControlEndpoint* ControlEndpoint() const { return m_control.get(); }
    CUsbEndpoint* InterruptInEndpoint() const { return m_interruptIn; }
    CUsbEndpoint* BulkOutEndpoint() const { return m_bulkOut; }

    // Why the last Open failed (Reason::None after a successful one).
    const OpenFailure& LastOpenFailure() const { return m_lastFailure; }

    // The bus it opens devices on, for what the bus tells without opening one.
    UsbBackend& Backend() const { return m_backend; }

private:
    UsbBackend& m_backend;
    std::unique_ptr<UsbDeviceHandle> m_handle;
    OpenFailure m_lastFailure;
    DeviceLocation m_location;
    std::unique_ptr<CUsbControlEndpoint> m_control;
    std::vector<std::unique_ptr<CUsbEndpoint>> m_endpoints;
    std::vector<CUsbEndpoint*> m_endpointList;
    CUsbEndpoint* m_interruptIn = nullptr;
    CUsbEndpoint* m_bulkOut = nullptr;
    // Shared by the open device's endpoints; cleared at every Open.
    std::atomic<bool> m_gaveUp = false;
};

}  // namespace velmor8::link
