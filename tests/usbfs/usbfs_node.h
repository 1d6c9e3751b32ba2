// One device node of the mocked Linux usbfs, /dev/bus/usb/BBB/DDD, answering what the kernel
// answers there: URBs submitted, reaped and discarded; interface 0 claimed and released, with
// a kernel driver bound to it that a claim may detach and a later request attach again; the
// synchronous control and bulk requests of older host tools; and reads of the descriptors.
// Every transfer is carried out by the device model on the emulated bus, through the
// device's attachment, so that the bus's trace records it exactly as it records the
// transfers of the emulated host.
//
// The requests arrive on umockdev's one worker thread, which serves every node of the
// testbed, so no handler ever waits there: a URB that the model has not ended yet stays
// pending, and a request that waits for one (a blocking reap, a synchronous transfer) is
// answered when it ends, from whichever thread ends it.
#pragma once

#include <umockdev.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/attachment.h"
#include "tests/usbfs/node_readiness.h"
#include "tests/usbfs/urb_faults.h"

namespace velmor8::testing::usbfs {

struct NodeOptions {
    // What GET_CAPABILITIES answers (USBDEVFS_CAP_* bits).
    std::uint32_t capabilities = 0;
    // The kernel driver that the kernel bound to interface 0 when the device arrived.
    std::optional<std::string> kernelDriver;
    // Asked for every URB submitted; none: no URB ever fails but as its device makes it.
    std::shared_ptr<UrbFaults> faults;
    // Takes the device off the bus soon, without waiting: what a DeviceGone fault does.
    std::function<void()> leave;
};

class UsbfsNode {
public:
    // descriptors: what the node file reads as, the device descriptor and then every
    // configuration descriptor, as the kernel puts them there.
    UsbfsNode(std::shared_ptr<sim::Attachment> attachment, std::vector<std::uint8_t> descriptors,
              NodeOptions options);
    // Ends whatever is still in flight first, so that no model writes into a buffer after it.
    ~UsbfsNode();
    UsbfsNode(const UsbfsNode&) = delete;
    UsbfsNode& operator=(const UsbfsNode&) = delete;

    // What the testbed attaches to the node file.
    UMockdevIoctlBase* Handler() const { return m_handler; }
    const std::shared_ptr<NodeReadiness>& Readiness() const;

    // The device left the bus. Its URBs in flight have ended already (the bus ends them with
    // NoDevice, which reaps as -ESHUTDOWN); from now on every request but a reap is refused
    // with ENODEV and poll reports POLLERR and POLLHUP, as the kernel does.
    void Disconnect();

    // What tests look at; safe from any thread.
    // The driver bound to interface 0 now: "usbfs" while an open file holds the claim.
    std::optional<std::string> Driver() const;
    // Files opened on the node so far (that asked it anything).
    int Opens() const;

private:
    struct State;
    const std::shared_ptr<State> m_state;
    UMockdevIoctlBase* const m_handler;
};

}  // namespace velmor8::testing::usbfs
