// The Linux USB stack as libusb meets it, mocked with umockdev, with the emulated bus's device
// models behind it. Every device on the bus is a USB device of the testbed, in sysfs with its
// node in /dev, in the port the bus plugged it into (hubs on the way included); every plug,
// unplug and power cycle on the bus is what the kernel makes of it: a departure ends the
// device's URBs (-ESHUTDOWN), refuses what follows (ENODEV) and is announced with "remove"
// before the device goes, an arrival is announced with "add" under the next address. A bridge
// that leaves and comes back with another identity is the same: the models decide who
// arrives. The libusb backend runs unmodified against it; the bus's trace records every
// transfer that reached a model, exactly as for the emulated host.
#pragma once

#include <linux/usbdevice_fs.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/emulated_bus.h"
#include "tests/usbfs/urb_faults.h"
#include "tests/usbfs/usbfs_node.h"
#include "tests/usbfs/usbfs_testbed.h"

namespace velmor8::testing::usbfs {

// What a host controller of today gives usbfs: libusb sends a block as one URB.
inline constexpr std::uint32_t kModernHostCapabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
    USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
// An older one without scatter-gather: libusb splits a bulk transfer into URBs of 16 KiB.
inline constexpr std::uint32_t kOlderHostCapabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

struct KernelDriverBinding {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string driver;  // bound to interface 0 of every such device when it arrives
};

struct UsbfsOptions {
    std::uint32_t capabilities = kModernHostCapabilities;
    std::vector<KernelDriverBinding> kernelDrivers;
};

class MockedUsbfs {
public:
    // Takes the bus's device-change notification for itself and brings in what is plugged
    // already. Made before libusb starts.
    explicit MockedUsbfs(sim::EmulatedBus& bus, UsbfsOptions options = {});
    // Gives the notification back; libusb must have stopped by then.
    ~MockedUsbfs();
    MockedUsbfs(const MockedUsbfs&) = delete;
    MockedUsbfs& operator=(const MockedUsbfs&) = delete;

    // About a device plugged now (nothing for any other id); safe from any thread.
    std::optional<DevicePlace> PlaceOf(sim::DeviceId id) const;
    // The driver bound to its interface 0: "usbfs" while a program holds its claim.
    std::optional<std::string> DriverOf(sim::DeviceId id) const;
    // How often its node has been opened.
    int OpensOf(sim::DeviceId id) const;

    // The URB faults of every node, now and later.
    UrbFaults& Faults() { return *m_faults; }
    // The arrivals and departures announced so far, each with one uevent.
    int Announced() const { return m_announced.load(); }
    // Waits until the devices that a DeviceGone fault sent away have left the bus.
    void WaitForDepartures();

    const UsbfsTestbed& Testbed() const { return m_testbed; }

private:
    struct Plugged {
        DevicePlace place;
        std::unique_ptr<UsbfsNode> node;
    };

    // Brings the testbed up to the bus: departures first, as a power cycle's come before its
    // arrivals. Runs on whichever thread changed the bus.
    void Mirror();
    // m_mutex is held by these.
    void Arrive(sim::DeviceId id);
    void Depart(sim::DeviceId id);
    void AddHubsAbove(const std::vector<int>& ports);
    int NextAddress();
    const Plugged* Find(sim::DeviceId id) const;

    // Unplugs the device from a thread of its own: a node asks for it on umockdev's worker
    // thread, which the unplug's removal needs free.
    void LeaveSoon(sim::DeviceId id);

    sim::EmulatedBus& m_bus;
    const UsbfsOptions m_options;
    UsbfsTestbed m_testbed;
    const std::shared_ptr<UrbFaults> m_faults = std::make_shared<UrbFaults>();
    std::atomic<int> m_announced = 0;
    std::mutex m_departuresMutex;
    std::vector<std::thread> m_departures;

    // Guards everything below.
    mutable std::mutex m_mutex;
    std::map<sim::DeviceId, Plugged> m_plugged;
    // Nodes of devices that have left: a program may still hold their files open, and what it
    // asks there is answered (ENODEV) until the testbed goes.
    std::vector<Plugged> m_departed;
    // The hubs that devices further down have needed, by their ports, with their addresses.
    std::map<std::vector<int>, int> m_hubAddresses;
    int m_lastAddress = 1;  // the root hub's
};

}  // namespace velmor8::testing::usbfs
