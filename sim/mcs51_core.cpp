/*
 * Interprets 8051 machine code, one instruction per Step. Step fetches an opcode, first takes out
 * the families that share a nibble, then tries a switch of single opcodes, and last the groups
 * that share an operand encoding. Instruction bytes come through Fetch, which advances the program
 * counter, so a handler must fetch in the order the bytes lie in code, and relative jumps and
 * return addresses count from the next instruction. R0 to R7 and the stack live in the RAM array;
 * A, B, PSW, SP and the data pointers live in the register array, where direct addressing reaches
 * them too.
 */
#include "sim/mcs51_core.h"

#include <bit>

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kUndefinedOpcode = 0xA5;
constexpr std::uint8_t kBankBits = 0x18;

std::uint8_t Low(unsigned value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

// The bus is held by reference and must outlive the core. Reset has to run here because the member
// initialisers alone would leave SP at 0.
Mcs51Core::Mcs51Core(Mcs51Bus& bus) : m_bus(bus) {
    Reset();
}

void Mcs51Core::Reset() {
    m_ram.fill(0);
    m_sfr.fill(0);
    // Push increments before it stores, so the first byte pushed lands at 0x08, just above R7 of
    // bank 0.
    m_sfr[sfr::kSp - 0x80] = 0x07;
    m_pc = 0;
    m_stopped = false;
}

// The parity bit is worked out on each read and whatever is stored in its place is masked off, so
// a program's write to it has no effect. With A = 0x07, three bits are set and the bit reads 1.
std::uint8_t Mcs51Core::Direct(std::uint8_t address) const {
    if (address < 0x80)
        return m_ram[address];
    if (address == sfr::kPsw) {
        // The parity bit always follows A.
        const std::uint8_t acc = m_sfr[sfr::kAcc - 0x80];
        const auto parity = static_cast<std::uint8_t>(std::popcount(acc) & 1);
        return static_cast<std::uint8_t>((m_sfr[sfr::kPsw - 0x80] & ~psw::kParity) | parity);
    }
    return m_sfr[address - 0x80];
}

void Mcs51Core::SetDirect(std::uint8_t address, std::uint8_t value) {
    if (address < 0x80)
        m_ram[address] = value;
    else
        m_sfr[address - 0x80] = value;
}

std::uint16_t Mcs51Core::Fetch16() {
    // The high byte comes first in code. It is fetched in a statement of its own because the
    // operands of | have no fixed order of evaluation.
    const std::uint8_t high = Fetch();
    return static_cast<std::uint16_t>(high << 8 | Fetch());
}

void Mcs51Core::SetFlag(std::uint8_t flag, bool on) {
    Psw() = static_cast<std::uint8_t>(on ? Psw() | flag : Psw() & ~flag);
}

// The two bank bits sit in PSW at the weights 8 and 16, so masked but unshifted they are already
// the bank's first RAM address: with 0x10 set, R5 is RAM 0x15. Nothing is cached, so a write to
// PSW switches banks for the next access.
std::uint8_t Mcs51Core::RegisterAddress(unsigned n) const {
    return static_cast<std::uint8_t>((m_sfr[sfr::kPsw - 0x80] & kBankBits) + n);
}

// Bit 0 of DPS picks the pair on every call, so JMP, MOVC, MOVX and INC DPTR all follow a change
// of DPS at once.
std::uint16_t Mcs51Core::Dptr() const {
    const bool second = (m_sfr[sfr::kDps - 0x80] & 1) != 0;
    const std::uint8_t low = m_sfr[(second ? sfr::kDpl1 : sfr::kDpl0) - 0x80];
    const std::uint8_t high = m_sfr[(second ? sfr::kDph1 : sfr::kDph0) - 0x80];
    return static_cast<std::uint16_t>(high << 8 | low);
}

void Mcs51Core::SetDptr(std::uint16_t value) {
    const bool second = (m_sfr[sfr::kDps - 0x80] & 1) != 0;
    m_sfr[(second ? sfr::kDpl1 : sfr::kDpl0) - 0x80] = Low(value);
    m_sfr[(second ? sfr::kDph1 : sfr::kDph0) - 0x80] = Low(value >> 8);
}

// Call this once per instruction, before fetching later bytes, since the direct form consumes a
// code byte. The result is an address, not a value, so an instruction that reads and then writes
// back hits the same cell both times.
Mcs51Core::Operand Mcs51Core::OperandOf(unsigned low) {
    if (low == 5)
        return {false, Fetch()};
    if (low < 8)
        return {true, m_ram[RegisterAddress(low & 1)]};
    // A register is returned as a direct address; the banks end at 0x1F, so Direct and SetDirect
    // resolve it to RAM.
    return {false, RegisterAddress(low - 8)};
}

std::uint8_t Mcs51Core::Read(Operand operand) const {
    // Indirect access skips the split at 0x80: @R0 with R0 = 0x90 reads RAM byte 0x90, while
    // direct address 0x90 reads a special function register.
    return operand.indirect ? m_ram[operand.address] : Direct(operand.address);
}

void Mcs51Core::Write(Operand operand, std::uint8_t value) {
    if (operand.indirect)
        m_ram[operand.address] = value;
    else
        SetDirect(operand.address, value);
}

std::uint8_t Mcs51Core::SourceOf(unsigned low) {
    return low == 4 ? Fetch() : Read(OperandOf(low));
}

// Bits 0x00-0x7F are the 128 bits of RAM 0x20-0x2F; from 0x80 they are the bits of the
// registers whose address ends in 0 or 8.
bool Mcs51Core::Bit(std::uint8_t bit) const {
    // Bit 0x2B is bit 3 of RAM 0x25 (0x20 + 43 / 8); bit 0xD7 is bit 7 of register 0xD0, the
    // carry.
    const auto byte = static_cast<std::uint8_t>(bit < 0x80 ? 0x20 + bit / 8 : bit & 0xF8);
    return (Direct(byte) >> (bit & 7) & 1) != 0;
}

void Mcs51Core::SetBit(std::uint8_t bit, bool on) {
    const auto byte = static_cast<std::uint8_t>(bit < 0x80 ? 0x20 + bit / 8 : bit & 0xF8);
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    const std::uint8_t old = byte == sfr::kPsw ? Psw() : Direct(byte);
    SetDirect(byte, static_cast<std::uint8_t>(on ? old | mask : old & ~mask));
}

// SP is eight bits wide and indexes all 256 bytes of RAM, so the stack can grow past 0x7F without
// touching the special function registers, and it wraps from 0xFF to 0x00.
void Mcs51Core::Push(std::uint8_t value) {
    std::uint8_t& sp = m_sfr[sfr::kSp - 0x80];
    ++sp;
    m_ram[sp] = value;
}

std::uint8_t Mcs51Core::Pop() {
    std::uint8_t& sp = m_sfr[sfr::kSp - 0x80];
    const std::uint8_t value = m_ram[sp];
    --sp;
    return value;
}

// The caller must have fetched the whole instruction, so that m_pc is the return address. The low
// byte goes first, leaving the high byte on top for RET: an LCALL at 0x0100 pushes 0x03, then
// 0x01.
void Mcs51Core::Call(std::uint16_t target) {
    Push(Low(m_pc));
    Push(Low(m_pc >> 8));
    m_pc = target;
}

void Mcs51Core::Add(std::uint8_t value, bool withCarry) {
    const unsigned a = Acc();
    // Taken before the flags are written, because SetFlag below overwrites the carry.
    const unsigned carry = withCarry && Carry() ? 1 : 0;
    const unsigned sum = a + value + carry;
    SetFlag(psw::kCarry, sum > 0xFF);
    SetFlag(psw::kAuxCarry, (a & 0x0F) + (value & 0x0F) + carry > 0x0F);
    // Signed overflow: both inputs differ in sign from the sum. 0x7F + 0x01 = 0x80 sets overflow
    // and auxiliary carry but not carry.
    SetFlag(psw::kOverflow, ((a ^ sum) & (value ^ sum) & 0x80) != 0);
    Acc() = Low(sum);
}

void Mcs51Core::Subtract(std::uint8_t value) {
    const unsigned a = Acc();
    const unsigned borrow = Carry() ? 1 : 0;
    const unsigned difference = a - value - borrow;
    // The right side is not cut to eight bits, so subtracting 0xFF with a borrow compares against
    // 0x100 and borrows for every A.
    SetFlag(psw::kCarry, a < value + borrow);
    SetFlag(psw::kAuxCarry, (a & 0x0F) < (value & 0x0F) + borrow);
    SetFlag(psw::kOverflow, ((a ^ value) & (a ^ difference) & 0x80) != 0);
    Acc() = Low(difference);
}

// Carry is only ever set here, never cleared, so a carry out of the earlier addition stays.
void Mcs51Core::DecimalAdjust() {
    // Example: 0x56 + 0x67 leaves 0xBD. The low digit 0xD is over 9, giving 0xC3; the high digit
    // 0xC is over 9, giving 0x123. A becomes 0x23 with carry set, the decimal 123.
    unsigned a = Acc();
    if ((a & 0x0F) > 9 || (Psw() & psw::kAuxCarry) != 0)
        a += 0x06;
    if (a > 0xFF)
        SetFlag(psw::kCarry, true);
    // The mask drops a carry out of the first correction, but the flag just set still forces the
    // second: 0xFF becomes 0x105, then 0x05, then 0x65.
    a &= 0xFF;
    if ((a >> 4) > 9 || Carry())
        a += 0x60;
    if (a > 0xFF)
        SetFlag(psw::kCarry, true);
    Acc() = Low(a);
}

void Mcs51Core::CompareAndJump(std::uint8_t first, std::uint8_t second) {
    // The offset is the instruction's last byte, so callers fetch their operands first. It is
    // consumed even when the jump is not taken, or the next Step would run it as an opcode.
    const std::int8_t rel = FetchRel();
    SetFlag(psw::kCarry, first < second);
    if (first != second)
        Jump(rel);
}

void Mcs51Core::Logic(std::uint8_t opcode) {
    const unsigned kind = opcode >> 4;  // 4 ORL, 5 ANL, 6 XRL
    const unsigned low = opcode & 0x0F;
    const auto combine = [kind](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(kind == 4 ? x | y : kind == 5 ? x & y : x ^ y);
    };
    if (low == 2 || low == 3) {
        // The direct address precedes the immediate byte in code. No flags change in either form.
        const std::uint8_t address = Fetch();
        const std::uint8_t value = low == 2 ? Acc() : Fetch();
        SetDirect(address, combine(Direct(address), value));
    } else {
        Acc() = combine(Acc(), SourceOf(low));
    }
}

void Mcs51Core::Step() {
    if (m_stopped)
        return;
    const std::uint8_t opcode = Fetch();
    const unsigned low = opcode & 0x0F;
    const unsigned high = opcode >> 4;

    if (low == 1) {  // AJMP and ACALL: bits 10..8 of the target come from the opcode
        const std::uint8_t target = Fetch();
        // The top five bits come from the address after this two-byte instruction, so the target
        // lies in that 2 KiB block. Opcode 0xE1 with byte 0x34 at 0x1000 gives 0x1000 | 0x700 |
        // 0x34 = 0x1734.
        const auto address =
            static_cast<std::uint16_t>((m_pc & 0xF800) | (opcode & 0xE0) << 3 | target);
        if (high & 1)
            Call(address);
        else
            m_pc = address;
        return;
    }
    // Low nibbles below 4 in these rows are unrelated instructions, such as JB and RET, and must
    // fall through to the switch.
    if (low >= 4 && (high == 2 || high == 3)) {
        Add(SourceOf(low), high == 3);
        return;
    }
    if (high == 9 && low >= 4) {
        Subtract(SourceOf(low));
        return;
    }
    if (high >= 4 && high <= 6 && low >= 2) {
        Logic(opcode);
        return;
    }

    switch (opcode) {
        case 0x00:  // NOP
            return;
        case 0x02:  // LJMP
            m_pc = Fetch16();
            return;
        case 0x12:  // LCALL
            Call(Fetch16());
            return;
        case 0x22:    // RET
        case 0x32: {  // RETI: no interrupt is ever taken, so there is no level to end
            const std::uint8_t pcHigh = Pop();
            m_pc = static_cast<std::uint16_t>(pcHigh << 8 | Pop());
            return;
        }
        case 0x03:  // RR A
            Acc() = static_cast<std::uint8_t>(Acc() >> 1 | Acc() << 7);
            return;
        case 0x13: {  // RRC A
            // The outgoing bit is saved first, since A is rebuilt from the old carry before the
            // flag is replaced.
            const bool out = (Acc() & 1) != 0;
            Acc() = static_cast<std::uint8_t>(Acc() >> 1 | (Carry() ? 0x80 : 0));
            SetFlag(psw::kCarry, out);
            return;
        }
        case 0x23:  // RL A
            Acc() = static_cast<std::uint8_t>(Acc() << 1 | Acc() >> 7);
            return;
        case 0x33: {  // RLC A
            const bool out = (Acc() & 0x80) != 0;
            Acc() = static_cast<std::uint8_t>(Acc() << 1 | (Carry() ? 1 : 0));
            SetFlag(psw::kCarry, out);
            return;
        }
        case 0x04:  // INC A
            ++Acc();
            return;
        case 0x14:  // DEC A
            --Acc();
            return;
        case 0x10: {  // JBC bit, rel
            const std::uint8_t bit = Fetch();
            // Fetched before the test, so an untaken jump still leaves the program counter past
            // all three bytes.
            const std::int8_t rel = FetchRel();
            if (Bit(bit)) {
                SetBit(bit, false);
                Jump(rel);
            }
            return;
        }
        case 0x20:    // JB bit, rel
        case 0x30: {  // JNB bit, rel
            const std::uint8_t bit = Fetch();
            const std::int8_t rel = FetchRel();
            if (Bit(bit) == (opcode == 0x20))
                Jump(rel);
            return;
        }
        case 0x40:    // JC
        case 0x50:    // JNC
        case 0x60:    // JZ
        case 0x70:    // JNZ
        case 0x80: {  // SJMP
            const std::int8_t rel = FetchRel();
            const bool taken = opcode == 0x40   ? Carry()
                               : opcode == 0x50 ? !Carry()
                               : opcode == 0x60 ? Acc() == 0
                               : opcode == 0x70 ? Acc() != 0
                                                : true;
            if (taken)
                Jump(rel);
            return;
        }
        case 0x72:    // ORL C, bit
        case 0xA0:    // ORL C, /bit
        case 0x82:    // ANL C, bit
        case 0xB0: {  // ANL C, /bit
            const bool value = Bit(Fetch()) != (opcode == 0xA0 || opcode == 0xB0);
            const bool orl = opcode == 0x72 || opcode == 0xA0;
            SetFlag(psw::kCarry, orl ? Carry() || value : Carry() && value);
            return;
        }
        case 0x73:  // JMP @A+DPTR
            m_pc = static_cast<std::uint16_t>(Dptr() + Acc());
            return;
        case 0x74:  // MOV A, #data
            Acc() = Fetch();
            return;
        case 0x75: {  // MOV direct, #data
            const std::uint8_t address = Fetch();
            SetDirect(address, Fetch());
            return;
        }
        case 0x83: {  // MOVC A, @A+PC
            // The opcode has been fetched already, so the table offset in A counts from the
            // following instruction.
            Acc() = m_bus.ReadCode(static_cast<std::uint16_t>(m_pc + Acc()));
            return;
        }
        case 0x93:  // MOVC A, @A+DPTR
            Acc() = m_bus.ReadCode(static_cast<std::uint16_t>(Dptr() + Acc()));
            return;
        case 0x84: {  // DIV AB
            SetFlag(psw::kCarry, false);
            SetFlag(psw::kOverflow, B() == 0);
            // Division by zero leaves A and B as they were and reports only through overflow.
            // Otherwise 251 / 18 gives A = 13 and B = 17.
            if (B() != 0) {
                const std::uint8_t quotient = static_cast<std::uint8_t>(Acc() / B());
                B() = static_cast<std::uint8_t>(Acc() % B());
                Acc() = quotient;
            }
            return;
        }
        case 0xA4: {  // MUL AB
            const unsigned product = unsigned{Acc()} * B();
            Acc() = Low(product);
            B() = Low(product >> 8);
            SetFlag(psw::kCarry, false);
            SetFlag(psw::kOverflow, product > 0xFF);
            return;
        }
        case 0x85: {  // MOV direct, direct: the source comes first
            const std::uint8_t source = Fetch();
            const std::uint8_t destination = Fetch();
            SetDirect(destination, Direct(source));
            return;
        }
        case 0x90:  // MOV DPTR, #data16
            SetDptr(Fetch16());
            return;
        case 0xA3:  // INC DPTR
            SetDptr(static_cast<std::uint16_t>(Dptr() + 1));
            return;
        case 0x92:  // MOV bit, C
            SetBit(Fetch(), Carry());
            return;
        case 0xA2:  // MOV C, bit
            SetFlag(psw::kCarry, Bit(Fetch()));
            return;
        case 0xB2: {  // CPL bit
            const std::uint8_t bit = Fetch();
            SetBit(bit, !Bit(bit));
            return;
        }
        case 0xC2:  // CLR bit
            SetBit(Fetch(), false);
            return;
        case 0xD2:  // SETB bit
            SetBit(Fetch(), true);
            return;
        case 0xB3:  // CPL C
            SetFlag(psw::kCarry, !Carry());
            return;
        case 0xC3:  // CLR C
            SetFlag(psw::kCarry, false);
            return;
        case 0xD3:  // SETB C
            SetFlag(psw::kCarry, true);
            return;
        case kUndefinedOpcode:
            m_stopped = true;
            return;
        case 0xB4: {  // CJNE A, #data, rel
            // Fetched into a local first, because CompareAndJump takes the next byte as the
            // offset.
            const std::uint8_t value = Fetch();
            CompareAndJump(Acc(), value);
            return;
        }
        case 0xB5: {  // CJNE A, direct, rel
            const std::uint8_t value = Direct(Fetch());
            CompareAndJump(Acc(), value);
            return;
        }
        case 0xC0: {  // PUSH direct
            // SP moves before the operand is read, so PUSH SP stores the incremented value.
            const std::uint8_t address = Fetch();
            std::uint8_t& sp = m_sfr[sfr::kSp - 0x80];
            ++sp;
            m_ram[sp] = Direct(address);
            return;
        }
        case 0xD0: {  // POP direct
            const std::uint8_t address = Fetch();
            // Pop has already decremented SP when the value is stored, so POP SP ends with the
            // popped value.
            SetDirect(address, Pop());
            return;
        }
        case 0xC4:  // SWAP A
            Acc() = static_cast<std::uint8_t>(Acc() << 4 | Acc() >> 4);
            return;
        case 0xD4:  // DA A
            DecimalAdjust();
            return;
        case 0xE0:  // MOVX A, @DPTR
            Acc() = m_bus.ReadXdata(Dptr());
            return;
        case 0xF0:  // MOVX @DPTR, A
            m_bus.WriteXdata(Dptr(), Acc());
            return;
        case 0xE2:    // MOVX A, @Ri
        case 0xE3:    // (the page comes from MPAGE)
        case 0xF2:    // MOVX @Ri, A
        case 0xF3: {  //
            // With MPAGE 0x12 and R0 = 0x34, the address is 0x1234. The opcode's lowest bit picks
            // R0 or R1.
            const auto address = static_cast<std::uint16_t>(m_sfr[sfr::kMpage - 0x80] << 8 |
                                                            m_ram[RegisterAddress(opcode & 1)]);
            if (opcode < 0xF0)
                Acc() = m_bus.ReadXdata(address);
            else
                m_bus.WriteXdata(address, Acc());
            return;
        }
        case 0xE4:  // CLR A
            Acc() = 0;
            return;
        case 0xF4:  // CPL A
            Acc() = static_cast<std::uint8_t>(~Acc());
            return;
        default:
            break;
    }

    // What is left names its operand in the low bits: 5 direct, 6-7 @Ri, 8-F Rn.
    switch (high) {
        case 0x0: {  // INC
            const Operand operand = OperandOf(low);
            Write(operand, static_cast<std::uint8_t>(Read(operand) + 1));
            return;
        }
        case 0x1: {  // DEC
            const Operand operand = OperandOf(low);
            Write(operand, static_cast<std::uint8_t>(Read(operand) - 1));
            return;
        }
        case 0x7: {  // MOV operand, #data
            const Operand operand = OperandOf(low);
            Write(operand, Fetch());
            return;
        }
        case 0x8: {  // MOV direct, operand (the operand's byte comes first)
            const Operand operand = OperandOf(low);
            SetDirect(Fetch(), Read(operand));
            return;
        }
        case 0xA: {  // MOV operand, direct
            const Operand operand = OperandOf(low);
            Write(operand, Direct(Fetch()));
            return;
        }
        case 0xB: {  // CJNE @Ri or Rn, #data, rel
            const Operand operand = OperandOf(low);
            const std::uint8_t value = Fetch();
            CompareAndJump(Read(operand), value);
            return;
        }
        case 0xC: {  // XCH A, operand
            const Operand operand = OperandOf(low);
            // Kept aside because the write may change the only copy before A receives it.
            const std::uint8_t other = Read(operand);
            Write(operand, Acc());
            Acc() = other;
            return;
        }
        case 0xD: {
            if (low == 6 || low == 7) {  // XCHD A, @Ri: the low nibbles change places
                const Operand operand = OperandOf(low);
                const std::uint8_t other = Read(operand);
                Write(operand, static_cast<std::uint8_t>((other & 0xF0) | (Acc() & 0x0F)));
                Acc() = static_cast<std::uint8_t>((Acc() & 0xF0) | (other & 0x0F));
                return;
            }
            const Operand operand = OperandOf(low);  // DJNZ direct or Rn, rel
            const std::int8_t rel = FetchRel();
            // The count wraps, so a loop entered with 0 runs 256 times.
            const auto value = static_cast<std::uint8_t>(Read(operand) - 1);
            Write(operand, value);
            if (value != 0)
                Jump(rel);
            return;
        }
        case 0xE:  // MOV A, operand
            Acc() = Read(OperandOf(low));
            return;
        case 0xF:  // MOV operand, A
            Write(OperandOf(low), Acc());
            return;
        // High nibbles 2 to 6 and 9 have all returned by now.
        default:
            return;
    }
}

}  // namespace velmor8::sim
