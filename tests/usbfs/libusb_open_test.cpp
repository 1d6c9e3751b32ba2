// Opening our devices through the real libusb backend: the main window's open shared by the
// downloader's, a board that this user may not open, and a kernel driver that has taken a
// blank bridge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/device_discovery.h"
#include "link/libusb_backend.h"
#include "link/usb_device.h"
#include "sim/fx2_bridge.h"
#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

// An ordinary user for as long as this lives, as the program runs on a user's desktop: root
// may open any file whatever its mode, and CI runs as root. The testbed becomes that user's,
// so that libusb can read it; only a node that the mock made unreadable stays so. A process
// that is not root already is an ordinary user and changes nothing.
class OrdinaryUser {
public:
    explicit OrdinaryUser(const std::filesystem::path& testbed) {
        if (geteuid() != 0)
            return;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(testbed))
            Own(entry.path());
        Own(testbed);
        m_dropped = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        m_error = errno;
    }
    ~OrdinaryUser() {
        if (m_dropped) {
            static_cast<void>(seteuid(0));
            static_cast<void>(setegid(0));
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // Whether this process now has an ordinary user's rights; why not, if not.
    bool Ordinary() const { return geteuid() != 0; }
    std::string Why() const { return std::strerror(m_error); }

private:
    static constexpr uid_t kNobody = 65534;

    static void Own(const std::filesystem::path& path) {
        static_cast<void>(lchown(path.c_str(), kNobody, kNobody));
    }

    bool m_dropped = false;
    int m_error = 0;
};

TEST(LibusbOpen, TheDownloadersOpenOfTheBoardThatTheWindowHoldsSharesItsClaim) {
    sim::EmulatedBus bus;
    const sim::DeviceId board = bus.Plug(std::make_shared<sim::BoardFirmware>());
    MockedUsbfs usbfs(bus);
    link::LibusbBackend libusb;
    ASSERT_EQ(libusb.DeviceCount(), 1);

    link::OpenFailure failure;
    const std::unique_ptr<link::UsbDeviceHandle> window = libusb.Open(0, failure);
    ASSERT_NE(window, nullptr) << static_cast<int>(failure.reason);
    EXPECT_EQ(failure.reason, link::OpenFailure::Reason::None);
    EXPECT_EQ(window->DeviceDescriptor(), bus.Find(board)->Descriptor());
    EXPECT_EQ(window->Endpoints(), bus.Find(board)->Endpoints());
    EXPECT_EQ(window->ProductName(), "Velmor8");

    const std::unique_ptr<link::UsbDeviceHandle> downloader = libusb.Open(0, failure);
    ASSERT_NE(downloader, nullptr) << static_cast<int>(failure.reason);
    EXPECT_EQ(downloader->DeviceDescriptor(), window->DeviceDescriptor());
    EXPECT_EQ(usbfs.OpensOf(board), 1) << "one open file, one claim";
    EXPECT_EQ(usbfs.DriverOf(board), "usbfs");
}

// A fresh folder of its own under /tmp for the testbed, which every user may enter. ctest
// points TMPDIR into the build tree, and that may lie under a folder an ordinary user cannot
// enter (a clone in root's home, mode 0700), where libusb as that user would see no device
// at all. GLib takes its temporary folder from TMPDIR once, when it first needs one, so this
// must come before the process makes its first testbed.
class ReachableTestbedFolder {
public:
    ReachableTestbedFolder() {
        char name[] = "/tmp/velmor8-usbfs-XXXXXX";
        if (mkdtemp(name)) {
            m_path = name;
            chmod(name, 0755);
        }
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTmpdir = old;
        setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~ReachableTestbedFolder() {
        if (m_oldTmpdir)
            setenv("TMPDIR", m_oldTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ReachableTestbedFolder(const ReachableTestbedFolder&) = delete;
    ReachableTestbedFolder& operator=(const ReachableTestbedFolder&) = delete;

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_oldTmpdir;
};

TEST(LibusbOpen, ABoardThatThisUserMayNotOpenIsReportedWithTheUdevRuleToInstall) {
    ReachableTestbedFolder folder;
    UsbfsWorld usbfs({.accessDenied = true});
    FaultWorld& world = usbfs.world;
    const std::filesystem::path testbed = usbfs.usbfs.Testbed().Root();
    OrdinaryUser user(testbed);
    ASSERT_TRUE(user.Ordinary()) << "cannot give up root's rights: " << user.Why();
    ASSERT_EQ(faccessat(AT_FDCWD, testbed.c_str(), R_OK | X_OK, AT_EACCESS), 0)
        << "this user cannot reach the testbed at " << testbed
        << ": an earlier testbed of this process fixed GLib's temporary folder (run the test "
           "in a process of its own, as ctest does)";
    usbfs.Start();

    EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{link::kNoPermissionText});
    world.ExpectNoBoard();
    EXPECT_EQ(usbfs.usbfs.OpensOf(world.boardId), 0);
    world.EndProgram();
}

TEST(LibusbOpen, AKernelDriverOnABlankBridgeStepsAsideWhileTheProgramHoldsItAndComesBack) {
    sim::EmulatedBus bus;
    const sim::DeviceId bridge =
        bus.Plug(std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{.eeprom = std::nullopt}));
    MockedUsbfs usbfs(
        bus, {.kernelDrivers = {{link::kBridgeVendorId, link::kBlankBridgeProductId, "usbtest"}}});
    link::LibusbBackend libusb;
    EXPECT_EQ(usbfs.DriverOf(bridge), "usbtest");
    {
        link::CUsbDevice device(libusb);  // opens device 0, as the downloader's does
        ASSERT_TRUE(device.IsOpen()) << static_cast<int>(device.LastOpenFailure().reason);
        EXPECT_EQ(device.ProductId(), link::kBlankBridgeProductId);
        EXPECT_EQ(usbfs.DriverOf(bridge), "usbfs");
        // And the bridge answers: its chip's RAM-load request reads back what it wrote.
        link::CUsbControlEndpoint& control = *device.ControlEndpoint();
        control.ReqCode = sim::kRamLoadRequest;
        control.Value = 0x1000;
        std::vector<std::uint8_t> bytes{1, 2, 3, 4};
        long length = 4;
        EXPECT_TRUE(control.Transfer(bytes.data(), length));
        control.Dir = link::CUsbControlEndpoint::Direction::FromDevice;
        std::vector<std::uint8_t> back(4);
        length = 4;
        EXPECT_TRUE(control.Transfer(back.data(), length));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(usbfs.DriverOf(bridge), "usbtest");
}

}  // namespace
}  // namespace velmor8::testing::usbfs
