#include "demo/demo_firmware.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "demo/loader_ram_records.h"
#include "firmware/firmware_file.h"
#include "sim/board_firmware_image.h"
#include "sim/fx2_bridge.h"

namespace velmor8::demo {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path BuiltFile() {
    return DemoFirmwareFolder(VELMOR8_PROGRAM_FOLDER) / kDemoFirmwareFileName;
}

Bytes Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(DemoFirmware, TheBuiltFileIsTheCurrentBoardsImageWithOurLoaderAsItsCode) {
    const Bytes file = Read(BuiltFile());
    firmware::FirmwareFile checked;
    ASSERT_EQ(firmware::CheckFirmwareFile(BuiltFile(), &checked), firmware::FirmwareCheck::Accepted)
        << BuiltFile();
    EXPECT_LE(file.size(), firmware::kMaxFirmwareFileSize);

    const std::optional<sim::LoadImage> image = sim::ReadLoadImage(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->length, file.size());
    EXPECT_EQ(image->header.vendorId, 0x0908);
    EXPECT_EQ(image->header.productId, 0x7215);
    EXPECT_EQ(sim::BoardVersionIn(file), kDemoFirmwareVersion);
    // A real board that gets the file by mistake runs our loader, which can write its real
    // firmware again.
    const std::vector<sim::RamRecord> loader = LoaderRamRecords();
    ASSERT_EQ(image->records.size(), loader.size() + 1);
    for (std::size_t k = 0; k < loader.size(); ++k) {
        EXPECT_EQ(image->records[k].address, loader[k].address);
        EXPECT_EQ(image->records[k].bytes, loader[k].bytes);
    }

    sim::Fx2Bridge bridge(sim::BridgeOptions{.eepromContent = file});
    bridge.PowerOn();
    ASSERT_EQ(bridge.Runs(), sim::BridgeRuns::BoardFirmware);
    EXPECT_EQ(bridge.Board()->Options().firmware, sim::Firmware::Current);
    EXPECT_EQ(bridge.Board()->Options().versionText, kDemoFirmwareVersion);
}

// The same place beside the program in the build tree (ui/ below the top) and once installed
// (bin/ beside share/).
TEST(DemoFirmware, ItsFolderIsFoundFromTheProgramsFolder) {
    EXPECT_EQ(DemoFirmwareFolder("/usr/bin"), "/usr/share/velmor8/demo");
    EXPECT_EQ(DemoFirmwareFolder("/home/user/velmor8/build/ui/"),
              "/home/user/velmor8/build/share/velmor8/demo");
}

}  // namespace
}  // namespace velmor8::demo
