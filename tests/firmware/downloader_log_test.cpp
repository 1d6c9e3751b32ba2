// What a firmware run tells the diagnostic log: each step on each bridge, and how it ended.
#include <gtest/gtest.h>

#include "tests/firmware/downloader_world.h"
#include "tests/support/recording_log.h"

namespace velmor8::firmware {
namespace {

using diag::Category;
using diag::Level;
using testing::CurrentFirmwareImage;
using testing::DownloaderWorld;
using testing::RecordingLog;

TEST(DownloaderLog, EveryStepOfEveryBridgeAndHowItEnded) {
    DownloaderWorld world;
    world.PlugBridge({});
    world.PlugBridge(DownloaderWorld::Booting(0x04B4, 0x4321));
    world.PlugBridge({.eeprom = std::nullopt});
    sim::BridgeOptions corrupt;
    corrupt.corruptEepromAddress = 1234;
    world.PlugBridge(corrupt);
    const auto downloader = world.MakeDownloader(CurrentFirmwareImage(2000));
    RecordingLog log;
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);

    EXPECT_EQ(log.Texts(Category::Firmware, Level::Info),
              (std::vector<std::string>{
                  "device 0 (04B4:8613): loading the loader into its RAM",
                  "device 0: writing 2000 bytes into its EEPROM",
                  "device 0: the EEPROM reads back as the file",
                  "device 1 is skipped: Other product",
                  "device 2 (04B4:8613): loading the loader into its RAM",
                  "device 3 (04B4:8613): loading the loader into its RAM",
                  "device 3: writing 2000 bytes into its EEPROM",
              }));
    EXPECT_EQ(log.Texts(Category::Firmware, Level::Warning),
              (std::vector<std::string>{"device 2: no EEPROM answers the loader",
                                        "device 3: the EEPROM does not read back as the file"}));
}

}  // namespace
}  // namespace velmor8::firmware
