// Synchronous transfers through the backend's handle interface, as the device layer makes
// them, for tests that drive the emulated bus directly.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/usb_backend.h"

namespace velmor8::sim::testing {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    link::TransferStatus status = link::TransferStatus::Pending;
    Bytes bytes;  // IN: what arrived
    std::size_t length = 0;
};

// Long enough never to matter: every transfer here ends at once unless a test holds it.
inline constexpr auto kPatience = std::chrono::seconds(10);

inline Outcome Finish(link::PendingTransfer& transfer, Bytes buffer) {
    EXPECT_TRUE(transfer.Wait(kPatience));
    buffer.resize(transfer.ActualLength());
    return {transfer.Status(), buffer, transfer.ActualLength()};
}

inline Outcome Send(link::UsbDeviceHandle& handle, std::uint8_t endpoint, Bytes bytes) {
    auto transfer = handle.Submit(endpoint, bytes);
    return Finish(*transfer, bytes);
}

inline Outcome Read(link::UsbDeviceHandle& handle, std::uint8_t endpoint, std::size_t length) {
    Bytes buffer(length);
    auto transfer = handle.Submit(endpoint, buffer);
    return Finish(*transfer, buffer);
}

inline Outcome Control(link::UsbDeviceHandle& handle, const link::SetupPacket& setup,
                       Bytes data = {}) {
    if (setup.bmRequestType & 0x80)
        data.assign(setup.wLength, 0);
    auto transfer = handle.SubmitControl(setup, data);
    return Finish(*transfer, data);
}

}  // namespace velmor8::sim::testing
