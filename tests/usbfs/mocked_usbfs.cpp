#include "tests/usbfs/mocked_usbfs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "sim/usb_descriptors.h"

namespace velmor8::testing::usbfs {
namespace {

// Addresses 1 to 127 on a bus; the root hub has 1.
constexpr int kHighestAddress = 127;

std::uint16_t Field(const link::DeviceDescriptorBytes& descriptor, std::size_t offset) {
    return static_cast<std::uint16_t>(descriptor[offset] | descriptor[offset + 1] << 8);
}

}  // namespace

MockedUsbfs::MockedUsbfs(sim::EmulatedBus& bus, UsbfsOptions options)
    : m_bus(bus), m_options(std::move(options)) {
    m_bus.SetDeviceChangeCallback([this] { Mirror(); });
    Mirror();
}

MockedUsbfs::~MockedUsbfs() {
    WaitForDepartures();
    m_bus.SetDeviceChangeCallback({});
    std::lock_guard lock(m_mutex);
    for (auto& [id, plugged] : m_plugged)
        m_departed.push_back(std::move(plugged));
    for (Plugged& departed : m_departed) {
        m_testbed.DetachHandler(departed.place);
        UnregisterNode(*departed.node->Readiness());
    }
}

void MockedUsbfs::Mirror() {
    std::lock_guard lock(m_mutex);
    const std::vector<sim::DeviceId> onBus = m_bus.Devices();
    std::vector<sim::DeviceId> left;
    for (const auto& [id, plugged] : m_plugged) {
        if (std::ranges::find(onBus, id) == onBus.end())
            left.push_back(id);
    }
    for (sim::DeviceId id : left)
        Depart(id);
    for (sim::DeviceId id : onBus) {
        if (!m_plugged.contains(id))
            Arrive(id);
    }
}

void MockedUsbfs::Arrive(sim::DeviceId id) {
    const std::shared_ptr<sim::Attachment> attachment = m_bus.Find(id);
    if (!attachment)
        return;  // gone again before it could be announced; its departure says nothing
    const link::DeviceDescriptorBytes& device = attachment->Descriptor();
    std::vector<std::uint8_t> descriptors(device.begin(), device.end());
    const std::vector<std::uint8_t> configuration =
        sim::BuildConfigurationDescriptor(attachment->Endpoints());
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());

    NodeOptions node{m_options.capabilities, std::nullopt, m_faults, [this, id] { LeaveSoon(id); }};
    for (const KernelDriverBinding& binding : m_options.kernelDrivers) {
        if (binding.vendorId == Field(device, 8) && binding.productId == Field(device, 10))
            node.kernelDriver = binding.driver;
    }

    const std::vector<int>& ports = attachment->Location().ports;
    AddHubsAbove(ports);
    Plugged plugged;
    plugged.place = m_testbed.AddDevice(ports, NextAddress(), descriptors);
    plugged.node = std::make_unique<UsbfsNode>(attachment, std::move(descriptors), node);
    if (!m_testbed.AttachHandler(plugged.place, plugged.node->Handler()))
        throw std::runtime_error("no ioctl handler on " + plugged.place.devnode);
    const std::filesystem::path file = m_testbed.NodeFile(plugged.place);
    struct stat status {};
    if (stat(file.c_str(), &status) != 0)
        throw std::runtime_error("no node file " + file.string());
    RegisterNode(status.st_dev, status.st_ino, plugged.node->Readiness());
    // A node that this user may not open, as on a machine without our udev rule. (Root may
    // open anything: a test run as root gives up its rights first.)
    if (attachment->Device()->AccessDenied())
        std::filesystem::permissions(file, std::filesystem::perms::none);
    m_testbed.Announce(plugged.place, "add");
    ++m_announced;
    m_plugged.emplace(id, std::move(plugged));
}

void MockedUsbfs::Depart(sim::DeviceId id) {
    auto found = m_plugged.find(id);
    Plugged plugged = std::move(found->second);
    m_plugged.erase(found);
    plugged.node->Disconnect();
    m_testbed.Announce(plugged.place, "remove");
    ++m_announced;
    m_testbed.RemoveDevice(plugged.place);
    m_departed.push_back(std::move(plugged));
}

// The hubs a device hangs on arrive before it, and stay.
void MockedUsbfs::AddHubsAbove(const std::vector<int>& ports) {
    for (std::size_t depth = 1; depth < ports.size(); ++depth) {
        std::vector<int> hub(ports.begin(), ports.begin() + static_cast<long>(depth));
        if (m_hubAddresses.contains(hub))
            continue;
        const int address = NextAddress();
        m_testbed.Announce(m_testbed.AddHub(hub, address), "add");
        m_hubAddresses.emplace(std::move(hub), address);
    }
}

void MockedUsbfs::LeaveSoon(sim::DeviceId id) {
    std::lock_guard lock(m_departuresMutex);
    m_departures.emplace_back([this, id] { m_bus.Unplug(id); });
}

void MockedUsbfs::WaitForDepartures() {
    std::vector<std::thread> departures;
    {
        std::lock_guard lock(m_departuresMutex);
        departures.swap(m_departures);
    }
    for (std::thread& departure : departures)
        departure.join();
}

// The next free address after the last one handed out, as the kernel hands them out. An
// address comes round again only after more than a hundred plugs; the departed node that
// had it is let go then.
int MockedUsbfs::NextAddress() {
    do {
        m_lastAddress = m_lastAddress >= kHighestAddress ? 2 : m_lastAddress + 1;
    } while (std::ranges::any_of(m_hubAddresses,
                                 [&](const auto& hub) { return hub.second == m_lastAddress; }));
    const std::string devnode = UsbfsTestbed::Devnode(m_lastAddress);
    const auto reused = std::ranges::find_if(
        m_departed, [&](const Plugged& departed) { return departed.place.devnode == devnode; });
    if (reused != m_departed.end()) {
        m_testbed.DetachHandler(reused->place);
        UnregisterNode(*reused->node->Readiness());
        m_departed.erase(reused);
    }
    return m_lastAddress;
}

const MockedUsbfs::Plugged* MockedUsbfs::Find(sim::DeviceId id) const {
    const auto found = m_plugged.find(id);
    return found == m_plugged.end() ? nullptr : &found->second;
}

std::optional<DevicePlace> MockedUsbfs::PlaceOf(sim::DeviceId id) const {
    std::lock_guard lock(m_mutex);
    const Plugged* plugged = Find(id);
    return plugged ? std::optional(plugged->place) : std::nullopt;
}

std::optional<std::string> MockedUsbfs::DriverOf(sim::DeviceId id) const {
    std::lock_guard lock(m_mutex);
    const Plugged* plugged = Find(id);
    return plugged ? plugged->node->Driver() : std::nullopt;
}

int MockedUsbfs::OpensOf(sim::DeviceId id) const {
    std::lock_guard lock(m_mutex);
    const Plugged* plugged = Find(id);
    return plugged ? plugged->node->Opens() : 0;
}

}  // namespace velmor8::testing::usbfs
