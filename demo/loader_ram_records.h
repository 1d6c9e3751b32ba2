// Our RAM loader's records in the bridge model's terms, for the programs that link both the
// firmware and the models: the demo firmware's maker and the tests. The demo library itself
// does not use it, so it stays on sim/ alone.
#pragma once

#include <cstdint>
#include <vector>

#include "firmware/loader_image.h"
#include "sim/boot_image.h"

namespace velmor8::demo {

inline std::vector<sim::RamRecord> LoaderRamRecords() {
    std::vector<sim::RamRecord> records;
    for (const firmware::LoaderRecord& record : firmware::LoaderImage()) {
        records.push_back({static_cast<std::uint16_t>(record.address),
                           std::vector<std::uint8_t>(record.bytes.begin(), record.bytes.end())});
    }
    return records;
}

}  // namespace velmor8::demo
