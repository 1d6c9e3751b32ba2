// A device that says whatever its script says: its device descriptor, its endpoint list, and
// the outcome and bytes of every transfer, in the order the host asks. The fuzz targets put it
// in front of the program to show that no answer a device can give (too short, too long,
// stalled, refused, descriptors whose length byte lies) breaks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "sim/emulated_device.h"

namespace velmor8::sim {

// A script as the device reads it: 18 bytes of device descriptor, an endpoint count (taken
// modulo 33) with 4 bytes per endpoint (address, type, max packet size little-endian), and
// the rest as the answers. A script that runs out early leaves the rest zero or empty.
struct HostileScript {
    link::DeviceDescriptorBytes descriptor{};
    std::vector<link::EndpointDescriptor> endpoints;
    std::vector<std::uint8_t> answers;
};

HostileScript ReadHostileScript(std::span<const std::uint8_t> bytes);

class HostileDevice final : public EmulatedDevice {
public:
    explicit HostileDevice(HostileScript script);

    link::DeviceDescriptorBytes DeviceDescriptor() const override { return m_script.descriptor; }
    std::vector<link::EndpointDescriptor> Endpoints() const override { return m_script.endpoints; }
    bool AccessDenied() const override { return false; }
    // The answers are a conversation, not state: a power cycle does not start them again.
    void PowerOn() override {}
    // Every transfer, endpoint 0 included, takes its outcome from the next answer byte
    // (modulo 4): 0 completes (IN: a length byte, then that many bytes; OUT: all bytes taken),
    // 1 stalls, 2 fails with Error, 3 completes long or short (IN: a length byte counting 16
    // bytes each, then the bytes; OUT: a length byte of bytes taken). Once the answers run out
    // every transfer fails with Error.
    void Submit(const std::shared_ptr<DeviceTransfer>& transfer) override;

private:
    // The next answer byte, or nothing once they have run out.
    bool Next(std::uint8_t& byte);

    const HostileScript m_script;
    std::mutex m_mutex;  // guards m_next: the host may submit from several threads
    std::size_t m_next = 0;
};

}  // namespace velmor8::sim
