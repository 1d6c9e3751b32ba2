// Writes the demo mode's firmware file (demo/demo_firmware.h says what it is) to the path on
// its command line; the build runs it.
#include <fstream>
#include <iostream>

#include "demo/demo_firmware.h"
#include "demo/loader_ram_records.h"
#include "firmware/firmware_file.h"
#include "link/usb_identities.h"
#include "sim/board_firmware_image.h"

int main(int argc, char** argv) {
    using namespace velmor8;
    if (argc != 2) {
        std::cerr << "usage: velmor8_make_demo_firmware FILE\n";
        return 2;
    }
    const std::vector<std::uint8_t> image = sim::BoardFirmwareImage(
        link::kCurrentFirmwareProductId, demo::kDemoFirmwareVersion, demo::LoaderRamRecords());
    if (image.size() > firmware::kMaxFirmwareFileSize) {
        std::cerr << "the demo firmware image has " << image.size() << " bytes, more than "
                  << firmware::kMaxFirmwareFileSize << "\n";
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    file.close();
    if (!file) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
