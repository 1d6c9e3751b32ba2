// A bridge on the emulated bus, opened through the backend interface, for the tests that
// drive its endpoint 0 directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "sim/emulated_bus.h"
#include "sim/fx2_bridge.h"
#include "tests/sim/transfer_helpers.h"

namespace velmor8::sim::testing {

inline link::SetupPacket Vendor(bool in, std::uint8_t request, std::uint16_t value,
                                std::size_t length) {
    return {static_cast<std::uint8_t>(in ? 0xC0 : 0x40), request, value, 0,
            static_cast<std::uint16_t>(length)};
}

class BridgeFixture : public ::testing::Test {
protected:
    void Plug(BridgeOptions options) {
        bridge_ = std::make_shared<Fx2Bridge>(std::move(options));
        id_ = bus_.Plug(bridge_);
        Open();
    }
    void PowerCycle() {
        handle_.reset();
        id_ = bus_.Replug(id_);
        Open();
    }
    void Open() {
        link::OpenFailure failure;
        handle_ = bus_.Open(static_cast<int>(bus_.Devices().size()) - 1, failure);
        ASSERT_NE(handle_, nullptr);
    }
    Outcome Request(bool in, std::uint8_t request, std::uint16_t value, Bytes data = {},
                    std::size_t inLength = 0) {
        return Control(*handle_, Vendor(in, request, value, in ? inLength : data.size()), data);
    }
    std::pair<std::uint16_t, std::uint16_t> Identity() const {
        const auto d = handle_->DeviceDescriptor();
        return {static_cast<std::uint16_t>(d[8] | d[9] << 8),
                static_cast<std::uint16_t>(d[10] | d[11] << 8)};
    }

    EmulatedBus bus_;
    std::shared_ptr<Fx2Bridge> bridge_;
    DeviceId id_ = 0;
    std::unique_ptr<link::UsbDeviceHandle> handle_;
};

}  // namespace velmor8::sim::testing
