#include "tests/usbfs/usbfs_testbed.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace velmor8::testing::usbfs {
namespace {

constexpr const char* kHubPath = "/devices/velmor8-host/usb1";
constexpr int kBus = 1;

// A USB 2.0 root hub as Linux presents one: the device descriptor, then its configuration
// with the hub interface and its status-change endpoint.
constexpr std::string_view kRootHubDescriptors =
    "12010002090001406b1d020006050302010109021900010100e0000904000001090000000705810304000c";
// A USB 2.0 hub in one of its ports, as the hubs of a test bench are: the same interface, a
// maker's identity of its own.
constexpr std::string_view kHubDescriptors =
    "1201000209000140e305080600010001000109021900010100e0320904000001090000000705810301000c";

// The kernel's name for the device in these ports, "1-4.2", and its place in sysfs, which
// nests each device in the directory of the hub it hangs on.
std::string SysfsPath(const std::vector<int>& ports) {
    std::string name = std::to_string(kBus) + "-";
    std::string path = kHubPath;
    for (std::size_t k = 0; k < ports.size(); ++k) {
        name += (k > 0 ? "." : "") + std::to_string(ports[k]);
        path += "/" + name;
    }
    return path;
}

std::uint16_t Field(std::span<const std::uint8_t> descriptors, std::size_t offset) {
    return static_cast<std::uint16_t>(descriptors[offset] | descriptors[offset + 1] << 8);
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string Number(const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// What the kernel's uevent and udev's database hold for a USB device, and the attributes
// that libusb reads from its sysfs directory.
std::string DeviceRecord(const std::string& path, int address, std::uint16_t vendorId,
                         std::uint16_t productId, std::uint16_t release,
                         const std::string& descriptorsHex) {
    const std::string bus = Number("%03d", kBus);
    const std::string device = Number("%03d", address);
    std::string record = "P: " + path + "\n";
    record += "N: bus/usb/" + bus + "/" + device + "\n";
    record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    record += "E: DEVNAME=/dev/bus/usb/" + bus + "/" + device + "\n";
    record += "E: BUSNUM=" + bus + "\nE: DEVNUM=" + device + "\n";
    record += "E: MAJOR=189\nE: MINOR=" + std::to_string((kBus - 1) * 128 + address - 1) + "\n";
    record += "E: PRODUCT=" + Number("%x", vendorId) + "/" + Number("%x", productId) + "/" +
              Number("%x", release) + "\n";
    // sysfs ends every text attribute with a line break, which the record spells \n.
    const auto attribute = [&](const char* name, const std::string& value) {
        record += std::string("A: ") + name + "=" + value + "\\n\n";
    };
    attribute("busnum", std::to_string(kBus));
    attribute("devnum", std::to_string(address));
    attribute("idVendor", Number("%04x", vendorId));
    attribute("idProduct", Number("%04x", productId));
    attribute("bcdDevice", Number("%04x", release));
    attribute("bNumConfigurations", "1");
    attribute("bConfigurationValue", "1");
    attribute("speed", "480");
    record += "H: descriptors=" + descriptorsHex + "\n";
    return record;
}

void Add(UMockdevTestbed* testbed, const std::string& record) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
        const std::string why = error ? error->message : "unknown";
        if (error)
            g_error_free(error);
        throw std::runtime_error("the testbed refused a device: " + why);
    }
}

}  // namespace

bool UsbfsTestbed::InMockEnvironment() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::string_view(preload).find("libumockdev-preload") != std::string::npos;
}

UsbfsTestbed::UsbfsTestbed() : m_testbed(umockdev_testbed_new()) {
    const std::string hub(kRootHubDescriptors);
    Add(m_testbed, DeviceRecord(kHubPath, 1, 0x1D6B, 0x0002, 0x0605, hub));
}

UsbfsTestbed::~UsbfsTestbed() {
    g_object_unref(m_testbed);
}

DevicePlace UsbfsTestbed::AddDevice(const std::vector<int>& ports, int address,
                                    std::span<const std::uint8_t> descriptors) {
    const std::string path = SysfsPath(ports);
    Add(m_testbed, DeviceRecord(path, address, Field(descriptors, 8), Field(descriptors, 10),
                                Field(descriptors, 12), Hex(descriptors)));
    return {"/sys" + path, Devnode(address)};
}

DevicePlace UsbfsTestbed::AddHub(const std::vector<int>& ports, int address) {
    const std::string path = SysfsPath(ports);
    const std::string hex(kHubDescriptors);
    Add(m_testbed, DeviceRecord(path, address, 0x05E3, 0x0608, 0x0100, hex));
    return {"/sys" + path, Devnode(address)};
}

std::string UsbfsTestbed::Devnode(int address) {
    return "/dev/bus/usb/" + Number("%03d", kBus) + "/" + Number("%03d", address);
}

void UsbfsTestbed::Announce(const DevicePlace& place, const char* action) {
    umockdev_testbed_uevent(m_testbed, place.sysfsPath.c_str(), action);
}

void UsbfsTestbed::RemoveDevice(const DevicePlace& place) {
    umockdev_testbed_remove_device(m_testbed, place.sysfsPath.c_str());
}

bool UsbfsTestbed::AttachHandler(const DevicePlace& place, UMockdevIoctlBase* handler) {
    GError* error = nullptr;
    const bool attached =
        umockdev_testbed_attach_ioctl(m_testbed, place.devnode.c_str(), handler, &error);
    if (error)
        g_error_free(error);
    return attached;
}

void UsbfsTestbed::DetachHandler(const DevicePlace& place) {
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(m_testbed, place.devnode.c_str(), &error);
    if (error)
        g_error_free(error);
}

std::filesystem::path UsbfsTestbed::Root() const {
    gchar* root = umockdev_testbed_get_root_dir(m_testbed);
    std::filesystem::path path(root);
    g_free(root);
    return path;
}

std::filesystem::path UsbfsTestbed::NodeFile(const DevicePlace& place) const {
    return Root() / std::filesystem::path(place.devnode).relative_path();
}

}  // namespace velmor8::testing::usbfs
