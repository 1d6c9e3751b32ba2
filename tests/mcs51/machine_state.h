// The state our core and s51 are compared on: the program counter, the registers a test
// program touches, and all 256 bytes of internal RAM.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/mcs51_core.h"

namespace velmor8::sim::testing {

// The page of MOVX @Ri is P2 on a classic 8051 (and in s51), MPAGE on the FX2 (and in our
// core); the tests set the two alike.
inline constexpr std::uint8_t kP2 = 0xA0;

// The SFRs that both simulators hold alike. The others are ports,
// timers or FX2 additions, which s51 models differently or not at all.
inline constexpr std::array<std::uint8_t, 6> kComparedRegisters = {
    sfr::kAcc, sfr::kB, sfr::kPsw, sfr::kSp, sfr::kDpl0, sfr::kDph0};

struct MachineState {
    std::uint16_t pc = 0;
    std::array<std::uint8_t, 256> iram{};
    std::array<std::uint8_t, 128> sfr{};  // 0x80 to 0xFF as a direct read sees them

    std::uint8_t Sfr(std::uint8_t address) const { return sfr[address - 0x80u]; }
    void SetSfr(std::uint8_t address, std::uint8_t value) { sfr[address - 0x80u] = value; }

    static MachineState Of(const Mcs51Core& core);
    void LoadInto(Mcs51Core& core) const;
};

// One line per difference, e.g. "iram[0x31]: ours 0x30, s51 0x31"; empty when they agree.
// Right after a byte write to PSW, s51 still holds the parity bit that was written, where an
// 8051's follows A (the programs write A at once, so that s51 catches up): parityMayLag
// leaves that bit out.
std::vector<std::string> Differences(const MachineState& ours, const MachineState& theirs,
                                     bool parityMayLag);

// The registers, the bank in use and what @R0 and @R1 point at, on one line.
std::string Summary(const MachineState& state);

}  // namespace velmor8::sim::testing
