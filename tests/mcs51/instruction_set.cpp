/*
 * Describes the MCS-51 instruction set as one text per opcode and derives everything else from
 * those texts. Parse turns each text into a length and a list of operand slots, InfoOf keeps the
 * parsed results in a table indexed by opcode, and Disassemble fills the placeholders of a text
 * with values from actual instruction bytes. A change to a text therefore alters the printed form,
 * the instruction length and the operand kinds together.
 */
#include "tests/mcs51/instruction_set.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "tests/mcs51/hex_text.h"

namespace velmor8::sim::testing {
namespace {

// {Nk}: operand byte N of kind k. d direct read, D direct written, b bit read, B bit written,
// i immediate, I 16-bit immediate, r relative, a 11-bit address, L 16-bit address.
// 0x85 names its source first; 0xA5 is undefined.
constexpr std::array<std::string_view, 256> kTexts = {
    // 0x00
    "NOP",
    "AJMP {1a}",
    "LJMP {1L}",
    "RR A",
    "INC A",
    "INC {1D}",
    "INC @R0",
    "INC @R1",
    "INC R0",
    "INC R1",
    "INC R2",
    "INC R3",
    "INC R4",
    "INC R5",
    "INC R6",
    "INC R7",
    // 0x10
    "JBC {1B}, {2r}",
    "ACALL {1a}",
    "LCALL {1L}",
    "RRC A",
    "DEC A",
    "DEC {1D}",
    "DEC @R0",
    "DEC @R1",
    "DEC R0",
    "DEC R1",
    "DEC R2",
    "DEC R3",
    "DEC R4",
    "DEC R5",
    "DEC R6",
    "DEC R7",
    // 0x20
    "JB {1b}, {2r}",
    "AJMP {1a}",
    "RET",
    "RL A",
    "ADD A, #{1i}",
    "ADD A, {1d}",
    "ADD A, @R0",
    "ADD A, @R1",
    "ADD A, R0",
    "ADD A, R1",
    "ADD A, R2",
    "ADD A, R3",
    "ADD A, R4",
    "ADD A, R5",
    "ADD A, R6",
    "ADD A, R7",
    // 0x30
    "JNB {1b}, {2r}",
    "ACALL {1a}",
    "RETI",
    "RLC A",
    "ADDC A, #{1i}",
    "ADDC A, {1d}",
    "ADDC A, @R0",
    "ADDC A, @R1",
    "ADDC A, R0",
    "ADDC A, R1",
    "ADDC A, R2",
    "ADDC A, R3",
    "ADDC A, R4",
    "ADDC A, R5",
    "ADDC A, R6",
    "ADDC A, R7",
    // 0x40
    "JC {1r}",
    "AJMP {1a}",
    "ORL {1D}, A",
    "ORL {1D}, #{2i}",
    "ORL A, #{1i}",
    "ORL A, {1d}",
    "ORL A, @R0",
    "ORL A, @R1",
    "ORL A, R0",
    "ORL A, R1",
    "ORL A, R2",
    "ORL A, R3",
    "ORL A, R4",
    "ORL A, R5",
    "ORL A, R6",
    "ORL A, R7",
    // 0x50
    "JNC {1r}",
    "ACALL {1a}",
    "ANL {1D}, A",
    "ANL {1D}, #{2i}",
    "ANL A, #{1i}",
    "ANL A, {1d}",
    "ANL A, @R0",
    "ANL A, @R1",
    "ANL A, R0",
    "ANL A, R1",
    "ANL A, R2",
    "ANL A, R3",
    "ANL A, R4",
    "ANL A, R5",
    "ANL A, R6",
    "ANL A, R7",
    // 0x60
    "JZ {1r}",
    "AJMP {1a}",
    "XRL {1D}, A",
    "XRL {1D}, #{2i}",
    "XRL A, #{1i}",
    "XRL A, {1d}",
    "XRL A, @R0",
    "XRL A, @R1",
    "XRL A, R0",
    "XRL A, R1",
    "XRL A, R2",
    "XRL A, R3",
    "XRL A, R4",
    "XRL A, R5",
    "XRL A, R6",
    "XRL A, R7",
    // 0x70
    "JNZ {1r}",
    "ACALL {1a}",
    "ORL C, {1b}",
    "JMP @A+DPTR",
    "MOV A, #{1i}",
    "MOV {1D}, #{2i}",
    "MOV @R0, #{1i}",
    "MOV @R1, #{1i}",
    "MOV R0, #{1i}",
    "MOV R1, #{1i}",
    "MOV R2, #{1i}",
    "MOV R3, #{1i}",
    "MOV R4, #{1i}",
    "MOV R5, #{1i}",
    "MOV R6, #{1i}",
    "MOV R7, #{1i}",
    // 0x80
    "SJMP {1r}",
    "AJMP {1a}",
    "ANL C, {1b}",
    "MOVC A, @A+PC",
    "DIV AB",
    "MOV {2D}, {1d}",
    "MOV {1D}, @R0",
    "MOV {1D}, @R1",
    "MOV {1D}, R0",
    "MOV {1D}, R1",
    "MOV {1D}, R2",
    "MOV {1D}, R3",
    "MOV {1D}, R4",
    "MOV {1D}, R5",
    "MOV {1D}, R6",
    "MOV {1D}, R7",
    // 0x90
    "MOV DPTR, #{1I}",
    "ACALL {1a}",
    "MOV {1B}, C",
    "MOVC A, @A+DPTR",
    "SUBB A, #{1i}",
    "SUBB A, {1d}",
    "SUBB A, @R0",
    "SUBB A, @R1",
    "SUBB A, R0",
    "SUBB A, R1",
    "SUBB A, R2",
    "SUBB A, R3",
    "SUBB A, R4",
    "SUBB A, R5",
    "SUBB A, R6",
    "SUBB A, R7",
    // 0xA0
    "ORL C, /{1b}",
    "AJMP {1a}",
    "MOV C, {1b}",
    "INC DPTR",
    "MUL AB",
    "(undefined)",
    "MOV @R0, {1d}",
    "MOV @R1, {1d}",
    "MOV R0, {1d}",
    "MOV R1, {1d}",
    "MOV R2, {1d}",
    "MOV R3, {1d}",
    "MOV R4, {1d}",
    "MOV R5, {1d}",
    "MOV R6, {1d}",
    "MOV R7, {1d}",
    // 0xB0
    "ANL C, /{1b}",
    "ACALL {1a}",
    "CPL {1B}",
    "CPL C",
    "CJNE A, #{1i}, {2r}",
    "CJNE A, {1d}, {2r}",
    "CJNE @R0, #{1i}, {2r}",
    "CJNE @R1, #{1i}, {2r}",
    "CJNE R0, #{1i}, {2r}",
    "CJNE R1, #{1i}, {2r}",
    "CJNE R2, #{1i}, {2r}",
    "CJNE R3, #{1i}, {2r}",
    "CJNE R4, #{1i}, {2r}",
    "CJNE R5, #{1i}, {2r}",
    "CJNE R6, #{1i}, {2r}",
    "CJNE R7, #{1i}, {2r}",
    // 0xC0
    "PUSH {1d}",
    "AJMP {1a}",
    "CLR {1B}",
    "CLR C",
    "SWAP A",
    "XCH A, {1D}",
    "XCH A, @R0",
    "XCH A, @R1",
    "XCH A, R0",
    "XCH A, R1",
    "XCH A, R2",
    "XCH A, R3",
    "XCH A, R4",
    "XCH A, R5",
    "XCH A, R6",
    "XCH A, R7",
    // 0xD0
    "POP {1D}",
    "ACALL {1a}",
    "SETB {1B}",
    "SETB C",
    "DA A",
    "DJNZ {1D}, {2r}",
    "XCHD A, @R0",
    "XCHD A, @R1",
    "DJNZ R0, {1r}",
    "DJNZ R1, {1r}",
    "DJNZ R2, {1r}",
    "DJNZ R3, {1r}",
    "DJNZ R4, {1r}",
    "DJNZ R5, {1r}",
    "DJNZ R6, {1r}",
    "DJNZ R7, {1r}",
    // 0xE0
    "MOVX A, @DPTR",
    "AJMP {1a}",
    "MOVX A, @R0",
    "MOVX A, @R1",
    "CLR A",
    "MOV A, {1d}",
    "MOV A, @R0",
    "MOV A, @R1",
    "MOV A, R0",
    "MOV A, R1",
    "MOV A, R2",
    "MOV A, R3",
    "MOV A, R4",
    "MOV A, R5",
    "MOV A, R6",
    "MOV A, R7",
    // 0xF0
    "MOVX @DPTR, A",
    "ACALL {1a}",
    "MOVX @R0, A",
    "MOVX @R1, A",
    "CPL A",
    "MOV {1D}, A",
    "MOV @R0, A",
    "MOV @R1, A",
    "MOV R0, A",
    "MOV R1, A",
    "MOV R2, A",
    "MOV R3, A",
    "MOV R4, A",
    "MOV R5, A",
    "MOV R6, A",
    "MOV R7, A",
};

// The case of a letter matters beyond the printed text: the differential test looks for
// DirectWritten slots to tell whether an instruction writes PSW as a byte. A 'd' in place of a 'D'
// would print the same but hide that write.
OperandKind KindOf(char letter) {
    switch (letter) {
        case 'd':
            return OperandKind::Direct;
        case 'D':
            return OperandKind::DirectWritten;
        case 'b':
            return OperandKind::Bit;
        case 'B':
            return OperandKind::BitWritten;
        case 'i':
            return OperandKind::Immediate;
        case 'I':
            return OperandKind::Immediate16;
        case 'r':
            return OperandKind::Relative;
        case 'a':
            return OperandKind::Address11;
        case 'L':
            return OperandKind::Address16;
        default:
            // A mistyped letter surfaces at the first InfoOf call, which parses the whole table,
            // instead of as a wrong kind or length later.
            throw std::logic_error("unknown operand letter in the instruction table");
    }
}

// The wide kinds take two code bytes, which matters for the length in Parse; an 11-bit address is
// not among them, as its upper three bits sit in the opcode.
bool IsWide(OperandKind kind) {
    return kind == OperandKind::Immediate16 || kind == OperandKind::Address16;
}

// Relies on each placeholder being exactly four characters: brace, offset digit, kind letter,
// brace. For "CJNE A, {1d}, {2r}" it finds slots at offsets 1 and 2 and a length of 1 + 1 + 1 = 3.
InstructionInfo Parse(std::string_view text) {
    // The length starts at 1 for the opcode byte, which is all that texts without placeholders
    // have.
    InstructionInfo info{text, 1, {}};
    for (std::size_t at = text.find('{'); at != std::string_view::npos;
         at = text.find('{', at + 1)) {
        const OperandSlot slot{KindOf(text[at + 2]), static_cast<std::uint8_t>(text[at + 1] - '0')};
        info.operands.push_back(slot);
        // "MOV DPTR, #{1I}" has a single slot but counts 1 + 2 = 3 bytes.
        info.length = static_cast<std::uint8_t>(info.length + (IsWide(slot.kind) ? 2 : 1));
    }
    // 0x85 lists its operands in the text's order; the generator wants them in byte order.
    std::sort(info.operands.begin(), info.operands.end(),
              [](const OperandSlot& x, const OperandSlot& y) { return x.offset < y.offset; });
    return info;
}

// Gives the printed value of one operand. The address is that of the opcode byte, and the bytes
// must reach to the end of the instruction, as they are read without a bounds check.
std::string OperandText(const OperandSlot& slot, std::span<const std::uint8_t> bytes,
                        std::uint16_t address, std::uint8_t length) {
    const std::uint8_t value = bytes[slot.offset];
    // Branch targets count from the following instruction, not from the operand byte; the cast
    // wraps at the end of the 64K code space.
    const auto next = static_cast<std::uint16_t>(address + length);
    switch (slot.kind) {
        case OperandKind::Direct:
        case OperandKind::DirectWritten:
        case OperandKind::Bit:
        case OperandKind::BitWritten:
        case OperandKind::Immediate:
            return "0x" + Hex(value, 2);
        case OperandKind::Immediate16:
        case OperandKind::Address16:
            // The high byte comes first in code: 02 12 34 prints as LJMP 0x1234.
            return "0x" + Hex(value << 8 | bytes[slot.offset + 1u], 4);
        case OperandKind::Relative:
            // The offset is signed, so it must go through int8_t: SJMP with 0xFE at 0x0100 gives
            // 0x0102 - 2 = 0x0100, a jump to itself.
            return "0x" +
                   Hex(static_cast<std::uint16_t>(next + static_cast<std::int8_t>(value)), 4);
        case OperandKind::Address11:
            // The target stays in the 2K page of the next instruction, with address bits 8 to 10
            // taken from the top of the opcode. For E1 56 at 0x1234 that is 0x1000 | 0x0700 | 0x56
            // = 0x1756.
            return "0x" + Hex((next & 0xF800) | (bytes[0] & 0xE0) << 3 | value, 4);
    }
    return {};
}

}  // namespace

const InstructionInfo& InfoOf(std::uint8_t opcode) {
    // Built once, on the first call, and never changed, so returned references stay valid until
    // the program's statics are destroyed. The texts are parsed in order, which makes the position
    // in the table the opcode.
    static const std::vector<InstructionInfo> table = [] {
        std::vector<InstructionInfo> infos;
        for (std::string_view text : kTexts)
            infos.push_back(Parse(text));
        return infos;
    }();
    return table[opcode];
}

// Needs at least the whole instruction in the span, opcode first. Output follows the text rather
// than the byte order, so 85 30 40 prints as "MOV 0x40, 0x30", destination first.
std::string Disassemble(std::span<const std::uint8_t> bytes, std::uint16_t address) {
    const InstructionInfo& info = InfoOf(bytes[0]);
    std::string text;
    for (std::size_t at = 0; at < info.text.size(); ++at) {
        if (info.text[at] != '{') {
            text += info.text[at];
            continue;
        }
        const auto offset = static_cast<std::uint8_t>(info.text[at + 1] - '0');
        // Slots are sorted by offset, not by place in the text, so the matching one is looked up
        // by its offset.
        for (const OperandSlot& slot : info.operands)
            if (slot.offset == offset)
                text += OperandText(slot, bytes, address, info.length);
        // Together with the loop's own increment this passes the four characters of the
        // placeholder.
        at += 3;
    }
    return text;
}

}  // namespace velmor8::sim::testing
