#include "demo/demo_firmware.h"

namespace velmor8::demo {

std::filesystem::path DemoFirmwareFolder(const std::filesystem::path& programFolder) {
    return (programFolder / VELMOR8_DEMO_FIRMWARE_FROM_PROGRAM).lexically_normal();
}

}  // namespace velmor8::demo
