// The 8051's opcodes as the program generator and the failure messages see them: each one's
// length, the kind of every operand byte, and its assembler text. This table is written from
// the instruction set's own tables, apart from how the core decodes, so that a slip in the
// core's decoding is not copied into the programs that test it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor8::sim::testing {

enum class OperandKind : std::uint8_t {
    Direct,         // a direct address the instruction reads
    DirectWritten,  // a direct address it writes (and may read)
    Bit,            // a bit address it reads
    BitWritten,     // a bit address it writes
    Immediate,
    Immediate16,  // two bytes, high first
    Relative,     // a signed jump from the next instruction
    Address11,    // AJMP and ACALL: bits 10..8 of the target sit in the opcode
    Address16,    // two bytes, high first
};

struct OperandSlot {
    OperandKind kind;
    std::uint8_t offset;  // where its (first) byte sits in the instruction
};

struct InstructionInfo {
    std::string_view text;  // the assembler text, with {Nk} where operand byte N goes
    std::uint8_t length;
    std::vector<OperandSlot> operands;  // in the order of their bytes
};

inline constexpr std::uint8_t kUndefinedOpcode = 0xA5;

const InstructionInfo& InfoOf(std::uint8_t opcode);

// The instruction in bytes (as many as its length) at address, as assembler text.
std::string Disassemble(std::span<const std::uint8_t> bytes, std::uint16_t address);

}  // namespace velmor8::sim::testing
