// The firmware file that the demo mode offers for a try of the upgrade: a board firmware
// image that the emulated bridge boots as the current firmware, made when the program is
// built and installed beside it. Its code is our RAM loader, so that a real board that gets
// it by mistake comes up as the loader ("Need power cycle") and takes its real firmware
// again, instead of running nothing.
#pragma once

#include <filesystem>

namespace velmor8::demo {

inline constexpr const char* kDemoFirmwareFileName = "velmor8-demo.iic";
// The version the downloader's "Version" column shows once a board runs it.
inline constexpr const char* kDemoFirmwareVersion = "1.1 demo";

// The folder that holds the file, found from the folder of the running program: the same
// place relative to it in the build tree and once installed.
std::filesystem::path DemoFirmwareFolder(const std::filesystem::path& programFolder);

}  // namespace velmor8::demo
