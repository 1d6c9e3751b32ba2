/*
 * Runs short 8051 programs on an Mcs51Core and compares registers, memory and the program counter
 * with the expected values. All tests but the last are tables that RunCases walks, each row on a
 * fresh bus and core; the last steps one longer program to see data pointers, MPAGE and code reads
 * work together. Registers are set and read by direct address, so R7 of bank 2 is cell 0x17.
 */
#include "sim/mcs51_core.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace velmor8::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Cells = std::vector<std::pair<std::uint8_t, std::uint8_t>>;  // direct address, value

// Code and external data in two separate 64 KB spaces, so that a test sees which one an
// instruction reached.
class FlatBus final : public Mcs51Bus {
public:
    std::uint8_t ReadCode(std::uint16_t address) override { return code[address]; }
    std::uint8_t ReadXdata(std::uint16_t address) override { return xdata[address]; }
    void WriteXdata(std::uint16_t address, std::uint8_t value) override { xdata[address] = value; }
    // Sized for the full 16-bit range, so no address needs a check. Cleared code reads as 0x00,
    // the NOP opcode.
    std::array<std::uint8_t, 0x10000> code{};
    std::array<std::uint8_t, 0x10000> xdata{};
};

// Short forms that keep the rows below readable. A PSW value is compared whole, so a flag left out
// of the expected value must be clear. P is set while A holds an odd number of 1 bits.
constexpr std::uint8_t A = sfr::kAcc;
constexpr std::uint8_t PSW = sfr::kPsw;
constexpr std::uint8_t CY = psw::kCarry;
constexpr std::uint8_t AC = psw::kAuxCarry;
constexpr std::uint8_t OV = psw::kOverflow;
constexpr std::uint8_t P = psw::kParity;

// A program at 0x0000, run for as many instructions as it has, from the given cells.
struct Case {
    const char* name;
    Bytes program;
    Cells before;
    // Cells not listed here go unchecked.
    Cells after;
    int steps = 1;
    std::uint16_t pc = 0;  // 0: the end of the program
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bus and core for each row keep a value left by one row from helping the next.
        FlatBus bus;
        std::copy(c.program.begin(), c.program.end(), bus.code.begin());
        Mcs51Core core(bus);
        for (const auto& [address, value] : c.before)
            core.SetDirect(address, value);
        for (int i = 0; i < c.steps; ++i)
            core.Step();
        for (const auto& [address, value] : c.after)
            EXPECT_EQ(core.Direct(address), value) << "at direct 0x" << std::hex << int{address};
        // Checked in each row, so an instruction that consumed the wrong number of bytes fails
        // even when its result is right.
        EXPECT_EQ(core.Pc(), c.pc != 0 ? c.pc : c.program.size());
    }
}

TEST(Mcs51CoreTest, AdditionAndSubtractionSetCarryAuxCarryAndOverflow) {
    // 0x7F + 0x01 carries out of bit 3 and turns a positive number negative, giving 0x80 with AC,
    // OV and, for its single 1 bit, P. 0x00 - 0x01 gives 0xFF with CY and AC but no P, as eight
    // bits are set. 0x49 + 0x38 gives 0x81 with AC; DA adds 0x06 for that and reaches 0x87, the
    // decimal sum. For 0x99 + 0x01 = 0x9A it adds 0x66 and carries out, leaving 0x00.
    RunCases({
        {"ADD no carry", {0x24, 0x01}, {{A, 0x01}}, {{A, 0x02}, {PSW, P}}},
        {"ADD half carry", {0x24, 0x08}, {{A, 0x08}}, {{A, 0x10}, {PSW, AC | P}}},
        {"ADD signed overflow", {0x24, 0x01}, {{A, 0x7F}}, {{A, 0x80}, {PSW, AC | OV | P}}},
        {"ADD carry out", {0x24, 0x80}, {{A, 0x80}}, {{A, 0x00}, {PSW, CY | OV}}},
        {"ADD keeps carry out of it", {0x24, 0x01}, {{A, 0x01}, {PSW, CY}}, {{A, 0x02}, {PSW, P}}},
        {"ADDC adds carry", {0x34, 0x00}, {{A, 0xFF}, {PSW, CY}}, {{A, 0x00}, {PSW, CY | AC}}},
        {"ADD direct", {0x25, 0x30}, {{A, 0x10}, {0x30, 0x22}}, {{A, 0x32}, {PSW, P}}},
        {"ADD @R1", {0x27}, {{A, 0x01}, {0x01, 0x40}, {0x40, 0x05}}, {{A, 0x06}}},
        {"ADD R7 in bank 2", {0x2F}, {{A, 0x01}, {PSW, 0x10}, {0x17, 0x02}}, {{A, 0x03}}},
        {"SUBB no borrow", {0x94, 0x01}, {{A, 0x05}}, {{A, 0x04}, {PSW, P}}},
        {"SUBB borrow", {0x94, 0x01}, {{A, 0x00}}, {{A, 0xFF}, {PSW, CY | AC}}},
        {"SUBB takes carry", {0x94, 0x00}, {{A, 0x10}, {PSW, CY}}, {{A, 0x0F}, {PSW, AC}}},
        {"SUBB signed overflow", {0x94, 0x01}, {{A, 0x80}}, {{A, 0x7F}, {PSW, AC | OV | P}}},
        {"SUBB Rn", {0x9A}, {{A, 0x09}, {0x02, 0x03}}, {{A, 0x06}}},
        {"INC A wraps, flags stay", {0x04}, {{A, 0xFF}}, {{A, 0x00}, {PSW, 0x00}}},
        {"DEC direct", {0x15, 0x31}, {{0x31, 0x00}}, {{0x31, 0xFF}}},
        {"INC @R0", {0x06}, {{0x00, 0x50}, {0x50, 0x41}}, {{0x50, 0x42}}},
        {"DEC R3", {0x1B}, {{0x03, 0x10}}, {{0x03, 0x0F}}},
        {"INC DPTR carries", {0xA3}, {{0x82, 0xFF}, {0x83, 0x12}}, {{0x82, 0x00}, {0x83, 0x13}}},
        {"MUL fits",
         {0xA4},
         {{A, 0x05}, {sfr::kB, 0x03}, {PSW, CY}},
         {{A, 15}, {sfr::kB, 0}, {PSW, 0}}},
        {"MUL overflows",
         {0xA4},
         {{A, 0x80}, {sfr::kB, 0x04}},
         {{A, 0x00}, {sfr::kB, 0x02}, {PSW, OV}}},
        {"DIV", {0x84}, {{A, 251}, {sfr::kB, 18}, {PSW, CY}}, {{A, 13}, {sfr::kB, 17}, {PSW, P}}},
        {"DIV by zero", {0x84}, {{A, 7}, {sfr::kB, 0}}, {{A, 7}, {PSW, OV | P}}},
        {"DA after 0x49+0x38", {0x24, 0x38, 0xD4}, {{A, 0x49}}, {{A, 0x87}, {PSW, AC | OV}}, 2},
        {"DA carries to 100", {0x24, 0x01, 0xD4}, {{A, 0x99}}, {{A, 0x00}, {PSW, CY}}, 2},
    });
}

TEST(Mcs51CoreTest, LogicAndRotationWork) {
    // RL and RR turn A alone, while RLC and RRC turn nine bits through the carry: 0x80 moves its
    // top bit into CY and leaves 0x00, and 0x02 with CY set becomes 0x81 with CY clear.
    RunCases({
        {"ORL A, #", {0x44, 0x0F}, {{A, 0x30}}, {{A, 0x3F}}},
        {"ANL A, direct", {0x55, 0x30}, {{A, 0x3C}, {0x30, 0x0F}}, {{A, 0x0C}}},
        {"XRL A, R2", {0x6A}, {{A, 0xFF}, {0x02, 0x0F}}, {{A, 0xF0}}},
        {"ORL direct, A", {0x42, 0x30}, {{A, 0x01}, {0x30, 0x80}}, {{0x30, 0x81}}},
        {"ANL direct, #", {0x53, 0x30, 0xF0}, {{0x30, 0x3C}}, {{0x30, 0x30}}},
        {"XRL direct, #", {0x63, 0x30, 0xFF}, {{0x30, 0x0F}}, {{0x30, 0xF0}}},
        {"ANL A, @R0", {0x56}, {{A, 0xF3}, {0x00, 0x60}, {0x60, 0x3F}}, {{A, 0x33}}},
        {"CLR A", {0xE4}, {{A, 0x55}}, {{A, 0x00}}},
        {"CPL A", {0xF4}, {{A, 0x55}}, {{A, 0xAA}}},
        {"SWAP A", {0xC4}, {{A, 0x12}}, {{A, 0x21}}},
        {"RL A", {0x23}, {{A, 0x81}}, {{A, 0x03}, {PSW, 0}}},
        {"RR A", {0x03}, {{A, 0x81}}, {{A, 0xC0}, {PSW, 0}}},
        {"RLC A", {0x33}, {{A, 0x80}}, {{A, 0x00}, {PSW, CY}}},
        {"RRC A", {0x13}, {{A, 0x02}, {PSW, CY}}, {{A, 0x81}, {PSW, 0}}},
    });
}

TEST(Mcs51CoreTest, MovesReachEveryAddressingMode) {
    // PUSH raises SP first, so from 0x07 the byte lands in 0x08. XCHD swaps the low nibbles: 0x12
    // and 0x34 become 0x14 and 0x32. With DPS at 1, MOV DPTR fills 0x84 and 0x85 and must leave
    // 0x82 at 0.
    RunCases({
        {"MOV A, #", {0x74, 0x07}, {}, {{A, 0x07}, {PSW, P}}},
        {"MOV direct, #", {0x75, 0x30, 0x99}, {}, {{0x30, 0x99}}},
        {"MOV direct, direct: source first", {0x85, 0x30, 0x31}, {{0x30, 0x42}}, {{0x31, 0x42}}},
        {"MOV @R1, #", {0x77, 0x11}, {{0x01, 0x90}}, {{0x01, 0x90}}},
        {"MOV R5, #", {0x7D, 0x22}, {}, {{0x05, 0x22}}},
        {"MOV direct, @R0", {0x86, 0x30}, {{0x00, 0x40}, {0x40, 0x77}}, {{0x30, 0x77}}},
        {"MOV direct, R6", {0x8E, 0x30}, {{0x06, 0x66}}, {{0x30, 0x66}}},
        {"MOV @R0, direct", {0xA6, 0x30}, {{0x00, 0x41}, {0x30, 0x12}}, {{0x41, 0x12}}},
        {"MOV R0, direct", {0xA8, 0x30}, {{0x30, 0x12}}, {{0x00, 0x12}}},
        {"MOV A, direct SFR", {0xE5, sfr::kB}, {{sfr::kB, 0x34}}, {{A, 0x34}}},
        {"MOV A, @R1", {0xE7}, {{0x01, 0x45}, {0x45, 0x56}}, {{A, 0x56}}},
        {"MOV A, R4", {0xEC}, {{0x04, 0x44}}, {{A, 0x44}}},
        {"MOV direct, A", {0xF5, 0x30}, {{A, 0x5A}}, {{0x30, 0x5A}}},
        {"MOV @R0, A", {0xF6}, {{A, 0x5A}, {0x00, 0x33}}, {{0x33, 0x5A}}},
        {"MOV R7, A", {0xFF}, {{A, 0x5A}}, {{0x07, 0x5A}}},
        {"XCH A, direct", {0xC5, 0x30}, {{A, 1}, {0x30, 2}}, {{A, 2}, {0x30, 1}}},
        {"XCH A, R1", {0xC9}, {{A, 1}, {0x01, 2}}, {{A, 2}, {0x01, 1}}},
        {"XCHD A, @R0", {0xD6}, {{A, 0x12}, {0x00, 0x40}, {0x40, 0x34}}, {{A, 0x14}, {0x40, 0x32}}},
        {"PUSH then POP",
         {0xC0, 0x30, 0xD0, 0x31},
         {{0x30, 0xAB}},
         {{0x31, 0xAB}, {0x08, 0xAB}, {sfr::kSp, 0x07}},
         2},
        {"MOV DPTR, # is high first", {0x90, 0x12, 0x34}, {}, {{0x82, 0x34}, {0x83, 0x12}}},
        {"DPS picks the second pointer",
         {0x90, 0x56, 0x78},
         {{sfr::kDps, 1}},
         {{0x84, 0x78}, {0x85, 0x56}, {0x82, 0}}},
    });
}

TEST(Mcs51CoreTest, PushAndPopOfTheStackPointerItself) {
    // SP is both operand and pointer, so the order of steps shows. PUSH raises 0x30 to 0x31 and
    // stores 0x31, not 0x30. POP reads 0x50 from 0x31, lowers SP and then writes it, so the popped
    // value wins; lowering it last would leave 0x4F.
    RunCases({
        {"PUSH SP stores the incremented SP",
         {0xC0, 0x81},
         {{sfr::kSp, 0x30}},
         {{0x31, 0x31}, {sfr::kSp, 0x31}}},
        {"POP SP keeps the popped value",
         {0xD0, 0x81},
         {{sfr::kSp, 0x31}, {0x31, 0x50}},
         {{sfr::kSp, 0x50}}},
    });
}

TEST(Mcs51CoreTest, BitsReachRamAndRegistersEndingInZeroOrEight) {
    // Bits 0x00 to 0x7F live in bytes 0x20 to 0x2F: bit 0x09 is bit 1 of 0x21, hence 0x02. From
    // 0x80 up, the bit number with its low three bits cleared is the register address, so 0xF7 is
    // bit 7 of B at 0xF0 and 0xD3 is bit 3 of PSW.
    RunCases({
        {"SETB RAM bit", {0xD2, 0x09}, {}, {{0x21, 0x02}}},
        {"CLR SFR bit", {0xC2, 0xF7}, {{sfr::kB, 0xFF}}, {{sfr::kB, 0x7F}}},
        {"CPL bit", {0xB2, 0x00}, {{0x20, 0x01}}, {{0x20, 0x00}}},
        {"MOV C, bit", {0xA2, 0xE7}, {{A, 0x80}}, {{PSW, CY | P}}},
        {"MOV bit, C", {0x92, 0x7F}, {{PSW, CY}}, {{0x2F, 0x80}}},
        {"SETB C", {0xD3}, {}, {{PSW, CY}}},
        {"CPL C", {0xB3}, {{PSW, CY}}, {{PSW, 0}}},
        {"ORL C, bit", {0x72, 0x00}, {{0x20, 0x01}}, {{PSW, CY}}},
        {"ORL C, /bit", {0xA0, 0x00}, {{0x20, 0x01}}, {{PSW, 0}}},
        {"ANL C, bit", {0x82, 0x00}, {{PSW, CY}}, {{PSW, 0}}},
        {"ANL C, /bit", {0xB0, 0x00}, {{PSW, CY}}, {{PSW, CY}}},
        {"bank select bit", {0xD2, 0xD3}, {}, {{PSW, 0x08}}},
    });
}

// Where s51, the simulator that tests/mcs51 compares this core with, is wrong: here the
// core does as the 8051 does.
TEST(Mcs51CoreTest, ParityFollowsABankBitsSwitchBanksAndMovcWraps) {
    // After SETB RS0 the second instruction writes R0, now cell 0x08, and cell 0x00 must stay 0.
    // In the MOVC row 0xFFFF + 2 wraps to 0x0001, which is the data byte 0x5A behind the opcode;
    // the single step ends before that byte could run.
    RunCases({
        {"P follows A, not what was written to PSW", {0x75, 0xD0, 0x00}, {{A, 0x01}}, {{PSW, P}}},
        {"SETB RS0 switches to bank 1",
         {0xD2, 0xD3, 0x78, 0x55},
         {},
         {{0x08, 0x55}, {0x00, 0x00}},
         2},
        {"CPL RS1 switches to bank 2", {0xB2, 0xD4, 0x79, 0x66}, {}, {{0x11, 0x66}}, 2},
        {"MOVC wraps at the end of code space",
         {0x93, 0x5A},
         {{A, 0x02}, {0x82, 0xFF}, {0x83, 0xFF}},
         {{A, 0x5A}},
         1,
         0x0001},
    });
}

TEST(Mcs51CoreTest, JumpsCallsAndComparesLandWhereTheyShould) {
    // Relative jumps count from the following instruction. SJMP at 1 ends at 3, and 0xFD is -3, so
    // it lands on 0 and the third step runs the NOP up to 1. AJMP takes the top three opcode bits
    // as the page: 0xE1 with 0x23 gives 0x0723. CJNE sets CY when the first operand is smaller,
    // and its target may wrap: 3 - 5 is 0xFFFE. DJNZ with 0xFE jumps to itself, so three steps
    // count R1 from 3 to 0.
    RunCases({
        {"SJMP back, then NOP", {0x00, 0x80, 0xFD}, {}, {}, 3, 0x0001},
        {"LJMP", {0x02, 0x12, 0x34}, {}, {}, 1, 0x1234},
        {"AJMP takes bits from the opcode", {0xE1, 0x23}, {}, {}, 1, 0x0723},
        {"ACALL pushes the return",
         {0x31, 0x00},
         {},
         {{0x08, 0x02}, {0x09, 0x00}, {sfr::kSp, 0x09}},
         1,
         0x0100},
        {"LCALL then RET", {0x12, 0x00, 0x05, 0x00, 0x00, 0x22}, {}, {{sfr::kSp, 0x07}}, 2, 0x0003},
        {"RETI returns too", {0x12, 0x00, 0x04, 0x00, 0x32}, {}, {}, 2, 0x0003},
        {"JZ taken", {0x60, 0x10}, {}, {}, 1, 0x0012},
        {"JNZ not taken", {0x70, 0x10}, {}, {}, 1, 0x0002},
        {"JC taken", {0x40, 0x02}, {{PSW, CY}}, {}, 1, 0x0004},
        {"JNC not taken", {0x50, 0x02}, {{PSW, CY}}, {}, 1, 0x0002},
        {"JB taken", {0x20, 0xE0, 0x05}, {{A, 1}}, {}, 1, 0x0008},
        {"JNB taken", {0x30, 0xE0, 0x05}, {}, {}, 1, 0x0008},
        {"JBC clears the bit", {0x10, 0x00, 0x05}, {{0x20, 0x01}}, {{0x20, 0x00}}, 1, 0x0008},
        {"CJNE A, # smaller", {0xB4, 0x20, 0x05}, {{A, 0x10}}, {{PSW, CY | P}}, 1, 0x0008},
        {"CJNE A, # equal", {0xB4, 0x10, 0x05}, {{A, 0x10}, {PSW, CY}}, {{PSW, P}}, 1, 0x0003},
        {"CJNE A, direct larger",
         {0xB5, 0x30, 0x05},
         {{A, 0x30}, {0x30, 0x10}},
         {{PSW, 0}},
         1,
         0x0008},
        {"CJNE @R0, #", {0xB6, 0x10, 0xFB}, {{0x00, 0x40}, {0x40, 0x05}}, {{PSW, CY}}, 1, 0xFFFE},
        {"CJNE R2, #", {0xBA, 0x05, 0x05}, {{0x02, 0x05}}, {}, 1, 0x0003},
        {"DJNZ R1 loops", {0xD9, 0xFE}, {{0x01, 3}}, {{0x01, 0}}, 3, 0x0002},
        {"DJNZ direct", {0xD5, 0x30, 0x05}, {{0x30, 2}}, {{0x30, 1}}, 1, 0x0008},
        {"JMP @A+DPTR", {0x73}, {{A, 0x04}, {0x82, 0x00}, {0x83, 0x20}}, {}, 1, 0x2004},
    });
}

TEST(Mcs51CoreTest, MovxUsesTheDataPointersAndMpage) {
    FlatBus bus;
    const Bytes program{
        0x90, 0xE6, 0x5D,  // MOV DPTR, #0xE65D
        0x74, 0x11,        // MOV A, #0x11
        0xF0,              // MOVX @DPTR, A
        0x75, 0x92, 0x1C,  // MOV MPAGE, #0x1C
        0x78, 0x05,        // MOV R0, #0x05
        0xE2,              // MOVX A, @R0
        0xF3,              // MOVX @R1, A  (R1 = 0)
        0x05, 0x86,        // INC DPS
        0x90, 0x00, 0x02,  // MOV DPTR, #0x0002 (the second pointer)
        0x93,              // MOVC A, @A+DPTR
        0x83,              // MOVC A, @A+PC
        0xA5,              // undefined: the core stops
        0x04,              // INC A, never reached
    };
    std::copy(program.begin(), program.end(), bus.code.begin());
    // Targets for the two code reads, placed beyond the 22 program bytes.
    bus.code[0x22] = 0x7E;
    bus.code[0x92] = 0x3C;
    bus.xdata[0x1C05] = 0x20;
    Mcs51Core core(bus);
    // The undefined opcode is the twelfth instruction, so the limit is just enough to reach it.
    for (int i = 0; i < 12 && !core.Stopped(); ++i)
        core.Step();
    EXPECT_EQ(bus.xdata[0xE65D], 0x11);
    // MOVX @R1 used page 0x1C with R1 = 0 and stored the 0x20 that the read through R0 had just
    // fetched from 0x1C05.
    EXPECT_EQ(bus.xdata[0x1C00], 0x20);
    EXPECT_EQ(core.Direct(0x82), 0x5D);  // the first pointer kept its value
    EXPECT_EQ(core.Direct(0x84), 0x02);
    // 0x20 + 2 reads code 0x22 (0x7E); then PC 0x14 + 0x7E reads code 0x92.
    EXPECT_EQ(core.Direct(A), 0x3C);
    EXPECT_TRUE(core.Stopped());
    // The undefined opcode at 0x14 was fetched, so the counter stands just behind it, on the INC
    // A.
    EXPECT_EQ(core.Pc(), 0x0015);
}

}  // namespace
}  // namespace velmor8::sim
