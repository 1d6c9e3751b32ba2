// Random 8051 programs for the comparison with s51. Each one is straight-line code with
// forward branches, loops of a few rounds and calls of subroutines placed before it, so it
// ends at its closing SJMP $ unless it wrecks its own loop counter or return address (the
// runner's bound on instructions covers that). Every classic opcode appears but RETI and the
// undefined one.
//
// The programs stay off what s51 gets wrong, and off what a classic 8051 lacks:
// - a byte written to PSW is followed at once by ORL A, #0: s51 keeps a parity bit written
//   into PSW until A is next written, where the parity bit follows A at every instruction;
// - no bit instruction writes PSW's bank bits (s51 switches banks only on byte writes) or
//   the parity bit;
// - MOVC A, @A+DPTR comes only right after a MOV DPTR far enough below 0xFF00, and programs
//   sit low enough for MOVC A, @A+PC, as s51 reads 0 where the address passes 0xFFFF;
// - direct addresses are internal RAM and A, B, PSW, SP, DPL, DPH; no program touches DPS
//   or the other FX2 registers, and MPAGE (our MOVX @Ri page) is set only together with P2
//   (the classic one), to the same value.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace velmor8::sim::testing {

struct GeneratedProgram {
    std::uint16_t start = 0;  // where it begins to run
    std::uint16_t end = 0;    // its closing SJMP $: the program is over when PC gets there
    std::uint16_t limit = 0;  // one past its last byte
    std::vector<std::uint16_t> instructionStarts;  // ascending

    bool StartsInstruction(std::uint16_t address) const;
};

class ProgramGenerator {
public:
    // The most bytes a program takes.
    static constexpr unsigned kMaxSize = 1024;

    // dataPages: the pages of external data that hold data worth reading; MOVX pointers
    // favour them.
    ProgramGenerator(std::mt19937& random, std::vector<std::uint8_t> dataPages);

    // Writes a program into code from origin (origin + kMaxSize must fit in 0xF000).
    GeneratedProgram Generate(std::span<std::uint8_t> code, std::uint16_t origin);

    std::uint8_t DataPage();

private:
    struct Fixup;
    struct Unit;
    enum class Region { Main, Subroutine };

    std::vector<Unit> GenerateRegion(Region region, std::uint16_t address, unsigned budget);
    Unit RandomInstruction(Region region, std::uint16_t address, int loop);
    Unit JumpTable(std::uint16_t address, int loop);
    Unit TableRead(std::uint16_t address, int loop);
    Unit PageChange(std::uint16_t address, int loop);
    void Resolve(std::vector<Unit>& units);

    std::uint8_t ReadDirect();
    std::uint8_t WrittenDirect(Region region, bool forDjnz);
    std::uint8_t ReadBit();
    std::uint8_t WrittenBit();
    unsigned Below(unsigned bound);
    bool Chance(double probability);

    std::mt19937& m_random;
    std::vector<std::uint8_t> m_dataPages;
    std::uint16_t m_table = 0;                 // the program's table of bytes for MOVC
    std::vector<std::uint16_t> m_subroutines;  // those placed so far
    int m_loops = 0;
};

}  // namespace velmor8::sim::testing
