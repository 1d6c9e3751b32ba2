// The umockdev testbed that the mocked usbfs lives in: a sysfs and a /dev of this process's
// own, with a root hub on bus 1 and the devices that the tests plug into its ports. A device
// here is what the kernel makes of one on the bus: a directory with the attributes that
// libusb reads, the binary "descriptors" attribute among them, a node in /dev/bus/usb, and
// the uevents that announce its arrival and departure.
#pragma once

#include <umockdev.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmor8::testing::usbfs {

struct DevicePlace {
    std::string sysfsPath;  // e.g. /sys/devices/velmor8-host/usb1/1-4/1-4.2
    std::string devnode;    // e.g. /dev/bus/usb/001/005
};

class UsbfsTestbed {
public:
    // True in a process started with umockdev's preload library, which a testbed needs. Told
    // from the environment: umockdev's own test, asked before the first testbed exists,
    // remembers "no" and then sends no uevents.
    static bool InMockEnvironment();

    // Made before libusb starts, which reads the bus once as it starts.
    UsbfsTestbed();
    ~UsbfsTestbed();
    UsbfsTestbed(const UsbfsTestbed&) = delete;
    UsbfsTestbed& operator=(const UsbfsTestbed&) = delete;

    // A device in these ports ({4, 2}: port 2 of the hub in the root hub's port 4, which the
    // kernel calls 1-4.2) with this address, its attributes taken from its descriptors: the
    // device descriptor, then the configuration descriptor.
    DevicePlace AddDevice(const std::vector<int>& ports, int address,
                          std::span<const std::uint8_t> descriptors);
    // A hub in these ports, for devices further down.
    DevicePlace AddHub(const std::vector<int>& ports, int address);
    // "add" or "remove", as the kernel announces a device.
    void Announce(const DevicePlace& place, const char* action);
    // Takes the device's directory and node away; an open node file stays usable.
    void RemoveDevice(const DevicePlace& place);

    bool AttachHandler(const DevicePlace& place, UMockdevIoctlBase* handler);
    void DetachHandler(const DevicePlace& place);

    // The node path of the device with this address.
    static std::string Devnode(int address);

    // The testbed's own directory, and the file in it that stands for a /dev path.
    std::filesystem::path Root() const;
    std::filesystem::path NodeFile(const DevicePlace& place) const;

private:
    UMockdevTestbed* const m_testbed;
};

}  // namespace velmor8::testing::usbfs
