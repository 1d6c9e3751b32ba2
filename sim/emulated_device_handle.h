// An opened device on the emulated bus, with the rules a Linux host puts on transfers.
#pragma once

#include <memory>

#include "link/usb_backend.h"
#include "sim/attachment.h"

namespace velmor8::sim {

class EmulatedDeviceHandle final : public link::UsbDeviceHandle {
public:
    explicit EmulatedDeviceHandle(std::shared_ptr<Attachment> attachment);

    link::DeviceDescriptorBytes DeviceDescriptor() const override;
    // Read from the product string descriptor on endpoint 0, as libusb does, so it shows in
    // the trace; text beyond ASCII reads as '?'. Empty when the device gives none.
    std::string ProductName() override;
    // The same from the serial number's string descriptor.
    std::string SerialNumber() override;
    std::vector<link::EndpointDescriptor> Endpoints() const override;
    // True once the device has been unplugged; a replug is a new attachment this never reaches.
    bool Gone() const override { return !m_attachment->Connected(); }
    // A transfer on an endpoint the device does not have ends at once with Error.
    std::unique_ptr<link::PendingTransfer> Submit(std::uint8_t endpointAddress,
                                                  std::span<std::uint8_t> buffer) override;
    // Ends at once with Error when wLength is not the buffer's size or exceeds the 4096
    // bytes that Linux allows one control transfer.
    std::unique_ptr<link::PendingTransfer> SubmitControl(const link::SetupPacket& setup,
                                                         std::span<std::uint8_t> buffer) override;

private:
    std::string ReadString(std::uint8_t index);
    std::unique_ptr<link::PendingTransfer> Start(std::uint8_t endpoint,
                                                 std::optional<link::SetupPacket> setup,
                                                 std::span<std::uint8_t> buffer, bool refused);

    const std::shared_ptr<Attachment> m_attachment;
};

}  // namespace velmor8::sim
