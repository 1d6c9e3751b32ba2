// Two FX2 host tools that Debian ships, which nobody here wrote, load a RAM image into the
// bridge model through the mocked usbfs, and the bridge runs it: a check of our bridge model
// (the chip's RAM-load request and its CPU reset register) against other people's reading of
// the chip. The image is our own loader, which then answers its EEPROM request.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firmware/loader_image.h"
#include "link/libusb_backend.h"
#include "link/usb_device.h"
#include "sim/fx2_bridge.h"
#include "tests/sim/scratch_directory.h"
#include "tests/usbfs/mocked_usbfs.h"

extern char** environ;

namespace velmor8::testing::usbfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kEepromRequest = 0xA9;
constexpr std::size_t kHexLineBytes = 16;

// Our loader as an Intel HEX file: data lines of up to 16 bytes, then the end line.
std::string LoaderAsIntelHex() {
    std::string hex;
    const auto line = [&](std::uint8_t type, std::uint16_t address, const std::uint8_t* bytes,
                          std::size_t count) {
        char field[16];
        unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
        std::snprintf(field, sizeof field, ":%02zX%04X%02X", count, address, type);
        hex += field;
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(field, sizeof field, "%02X", bytes[i]);
            hex += field;
            sum += bytes[i];
        }
        std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        hex += field;
    };
    for (const firmware::LoaderRecord& record : firmware::LoaderImage()) {
        for (std::size_t done = 0; done < record.bytes.size(); done += kHexLineBytes) {
            line(0, static_cast<std::uint16_t>(record.address + done), record.bytes.data() + done,
                 std::min(kHexLineBytes, record.bytes.size() - done));
        }
    }
    line(1, 0, nullptr, 0);
    return hex;
}

// The bytes each RAM address received through the chip's RAM-load request, from the trace.
std::map<std::uint16_t, std::uint8_t> RamWrites(const std::vector<sim::TraceEntry>& entries) {
    std::map<std::uint16_t, std::uint8_t> ram;
    for (const sim::TraceEntry& entry : entries) {
        if (!entry.setup || entry.in || entry.setup->bRequest != sim::kRamLoadRequest ||
            entry.setup->wValue == sim::kCpucsAddress) {
            continue;
        }
        for (std::size_t i = 0; i < entry.bytes.size(); ++i)
            ram[static_cast<std::uint16_t>(entry.setup->wValue + i)] = entry.bytes[i];
    }
    return ram;
}

std::map<std::uint16_t, std::uint8_t> LoaderBytes() {
    std::map<std::uint16_t, std::uint8_t> ram;
    for (const firmware::LoaderRecord& record : firmware::LoaderImage()) {
        for (std::size_t i = 0; i < record.bytes.size(); ++i)
            ram[static_cast<std::uint16_t>(record.address + i)] = record.bytes[i];
    }
    return ram;
}

// What the test program's environment gives a child: the testbed (UMOCKDEV_DIR) and
// umockdev's preload library alone, without a sanitizer's runtime that the tool was not built
// for.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string(*entry).starts_with("LD_PRELOAD="))
            environment.emplace_back(*entry);
    }
    environment.emplace_back("LD_PRELOAD=libumockdev-preload.so.0");
    return environment;
}

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the tool to its end; its requests reach the mocked usbfs on the testbed's own worker
// thread, so this thread may simply wait.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    ToolRun run;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

bool Installed(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= directories.size();) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        if (access((directories.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

TEST(Fx2HostTools, LoadOurLoaderIntoTheBridgeModelWhichThenRunsIt) {
    struct Tool {
        const char* name;
        std::vector<std::string> (*command)(const std::string& hexFile, const DevicePlace& place);
    };
    const Tool tools[] = {
        {"fxload",
         [](const std::string& hexFile, const DevicePlace& place) {
             return std::vector<std::string>{"fxload",      "-t", "fx2",  "-D",
                                             place.devnode, "-I", hexFile};
         }},
        {"cycfx2prog",
         [](const std::string& hexFile, const DevicePlace& place) {
             // Bus and address as the node's path names them, /dev/bus/usb/BBB/DDD.
             const std::string path = place.devnode;
             const std::string device =
                 path.substr(path.size() - 7, 3) + "." + path.substr(path.size() - 3);
             return std::vector<std::string>{"cycfx2prog", "-d=" + device, "prg:" + hexFile, "run",
                                             "dram:0,16"};
         }},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        if (!Installed(tool.name)) {
            if (std::getenv("VELMOR8_CI"))
                FAIL() << tool.name << " is not installed, and CI must run this test";
            GTEST_SKIP() << tool.name << " is not installed (scripts/setup installs it)";
        }
        // A blank bridge whose EEPROM starts with two bytes that the loader will read back.
        sim::EmulatedBus bus;
        const auto bridge =
            std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{.eepromContent = {0x5A, 0xA5}});
        bus.Plug(bridge);
        MockedUsbfs usbfs(bus);
        const std::optional<DevicePlace> place = usbfs.PlaceOf(bus.Devices().at(0));
        ASSERT_TRUE(place.has_value());
        const sim::testing::ScratchDirectory folder;
        const std::filesystem::path hexFile = folder.Path() / "loader.ihx";
        std::ofstream(hexFile) << LoaderAsIntelHex();

        const ToolRun run = RunTool(tool.command(hexFile.string(), *place),
                                    folder.Path() / (std::string(tool.name) + ".log"));
        ASSERT_EQ(run.exitCode, 0) << run.output;

        // The CPU was held, the image written whole, and the CPU released: first and last of
        // the tool's RAM loads are the reset register.
        const std::vector<sim::TraceEntry> entries = bus.Trace().Entries();
        ASSERT_FALSE(entries.empty());
        std::vector<Bytes> resets;
        for (const sim::TraceEntry& entry : entries) {
            if (entry.setup && !entry.in && entry.setup->bRequest == sim::kRamLoadRequest &&
                entry.setup->wValue == sim::kCpucsAddress) {
                resets.push_back(entry.bytes);
            }
        }
        ASSERT_FALSE(resets.empty());
        EXPECT_EQ(resets.front(), Bytes{0x01});
        EXPECT_EQ(resets.back(), Bytes{0x00});
        EXPECT_EQ(RamWrites(entries), LoaderBytes());
        EXPECT_TRUE(bridge->RunsRamProgram());
        EXPECT_FALSE(bridge->CpuHeldInReset());

        // The loader answers its EEPROM request, through the program's own backend.
        link::LibusbBackend libusb;
        link::CUsbDevice device(libusb);
        ASSERT_TRUE(device.IsOpen());
        link::CUsbControlEndpoint& control = *device.ControlEndpoint();
        control.ReqCode = kEepromRequest;
        control.Dir = link::CUsbControlEndpoint::Direction::FromDevice;
        Bytes first(2);
        long length = 2;
        EXPECT_TRUE(control.Transfer(first.data(), length));
        EXPECT_EQ(first, (Bytes{0x5A, 0xA5}));
    }
}

}  // namespace
}  // namespace velmor8::testing::usbfs
