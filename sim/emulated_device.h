// What a device model on the emulated bus offers: the identity the host reads when the device
// arrives, and a way to carry out transfers on its endpoints. The bus does the host's side
// (handles, waiting, cancelling, unplugging, the trace); a model does only the device's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "link/usb_backend.h"

namespace velmor8::sim {

// One transfer as the device sees it. A model ends it exactly once, at once inside Submit
// or later from any thread; once the host has cancelled it or the device has gone, ending it
// does nothing and returns false, so a model that kept a transfer need not know why.
class DeviceTransfer {
public:
    virtual ~DeviceTransfer() = default;

    // 0x00 for endpoint 0, otherwise an address from the device's endpoint list.
    virtual std::uint8_t Endpoint() const = 0;
    // Device to host.
    virtual bool IsIn() const = 0;
    // The setup packet of a control transfer; all zero on other endpoints.
    virtual const link::SetupPacket& Setup() const = 0;
    // The bytes the host sends (empty for IN). They are the bus's own copy and never change,
    // so a model may read them from any thread for as long as it keeps the transfer.
    virtual std::span<const std::uint8_t> OutData() const = 0;
    // How many bytes the host asked for (0 for OUT).
    virtual std::size_t InLength() const = 0;

    // An OUT transfer that took this many of its bytes.
    virtual bool CompleteOut(std::size_t lengthMoved) = 0;
    // An IN transfer with these bytes; more than InLength are cut off.
    virtual bool CompleteIn(std::span<const std::uint8_t> bytes) = 0;
    // A transfer that moved nothing: Stalled for a refused request, Error for one that got no
    // answer.
    virtual bool Fail(link::TransferStatus status) = 0;
    // True once ended by anyone.
    virtual bool Ended() const = 0;
};

// A device model. The bus calls it from whichever thread the host uses (the user-interface
// thread, a stream thread, a worker), so every model guards its own state. Submit runs with
// the device's bus lock held (an unplug waits for it), so a model must not plug or unplug
// devices from inside it.
class EmulatedDevice {
public:
    virtual ~EmulatedDevice() = default;

    // What the host reads at enumeration and keeps while the device stays plugged.
    virtual link::DeviceDescriptorBytes DeviceDescriptor() const = 0;
    virtual std::vector<link::EndpointDescriptor> Endpoints() const = 0;
    // True when the host may list the device but not open it (no permission on its node).
    virtual bool AccessDenied() const = 0;
    // True when the host may list the device but another program has claimed it.
    virtual bool HeldElsewhere() const { return false; }

    // Power arrives with the plug: everything volatile goes back to its power-on state.
    virtual void PowerOn() = 0;
    // Carries out a transfer on endpoint 0 or on an endpoint of Endpoints(), in its
    // direction; the bus checks that the endpoint exists before it calls this.
    virtual void Submit(const std::shared_ptr<DeviceTransfer>& transfer) = 0;
};

}  // namespace velmor8::sim
