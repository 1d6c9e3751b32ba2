// What the core reaches outside itself in the comparisons with s51: the same flat 64 KB of
// code and 64 KB of external data that s51 has, and a record of the external addresses
// written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/mcs51_core.h"

namespace velmor8::sim::testing {

class ReferenceBus final : public Mcs51Bus {
public:
    std::uint8_t ReadCode(std::uint16_t address) override { return code[address]; }
    std::uint8_t ReadXdata(std::uint16_t address) override { return xdata[address]; }
    void WriteXdata(std::uint16_t address, std::uint8_t value) override {
        xdata[address] = value;
        written.push_back(address);
    }

    std::array<std::uint8_t, 0x10000> code{};
    std::array<std::uint8_t, 0x10000> xdata{};
    std::vector<std::uint16_t> written;  // in the order of the writes; cleared by its reader
};

}  // namespace velmor8::sim::testing
