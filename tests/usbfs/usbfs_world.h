// The fault scenarios' world (the real controller and tone generator, a board that plays in
// real time, the window's events queued until the test delivers them) with the program on the
// real libusb backend: the world's bus is carried into a mocked Linux usbfs, and libusb starts
// over it when the program starts.
#pragma once

#include <optional>

#include "link/libusb_backend.h"
#include "tests/faults/fault_world.h"
#include "tests/usbfs/mocked_usbfs.h"

namespace velmor8::testing::usbfs {

struct UsbfsWorld {
    explicit UsbfsWorld(sim::BoardOptions options = {}, UsbfsOptions usbfsOptions = {})
        : world(std::move(options)), usbfs(world.bus, std::move(usbfsOptions)) {}
    // The program lets its board go before libusb stops, and libusb stops before the testbed.
    ~UsbfsWorld() { world.EndProgram(); }

    void Start() {
        libusb.emplace();
        world.Start(&*libusb);
    }

    FaultWorld world;
    MockedUsbfs usbfs;
    std::optional<link::LibusbBackend> libusb;
};

}  // namespace velmor8::testing::usbfs
