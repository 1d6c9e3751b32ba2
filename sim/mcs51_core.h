// The 8051 inside the bridge: the whole instruction set with its flags, 256 bytes of internal
// RAM with the special function registers above 0x7F, and the FX2's additions that a program
// for it relies on: two data pointers chosen by DPS and the MOVX @Ri page in MPAGE. Program
// memory and external data memory are whatever the bus behind the core makes of them.
#pragma once

#include <array>
#include <cstdint>

namespace velmor8::sim {

// What the core reaches outside itself.
class Mcs51Bus {
public:
    virtual ~Mcs51Bus() = default;
    virtual std::uint8_t ReadCode(std::uint16_t address) = 0;
    virtual std::uint8_t ReadXdata(std::uint16_t address) = 0;
    virtual void WriteXdata(std::uint16_t address, std::uint8_t value) = 0;
};

namespace sfr {
inline constexpr std::uint8_t kSp = 0x81;
inline constexpr std::uint8_t kDpl0 = 0x82;
inline constexpr std::uint8_t kDph0 = 0x83;
inline constexpr std::uint8_t kDpl1 = 0x84;
inline constexpr std::uint8_t kDph1 = 0x85;
inline constexpr std::uint8_t kDps = 0x86;
inline constexpr std::uint8_t kMpage = 0x92;
inline constexpr std::uint8_t kPsw = 0xD0;
inline constexpr std::uint8_t kAcc = 0xE0;
inline constexpr std::uint8_t kB = 0xF0;
}  // namespace sfr

namespace psw {
inline constexpr std::uint8_t kCarry = 0x80;
inline constexpr std::uint8_t kAuxCarry = 0x40;
inline constexpr std::uint8_t kOverflow = 0x04;
inline constexpr std::uint8_t kParity = 0x01;
}  // namespace psw

class Mcs51Core {
public:
    explicit Mcs51Core(Mcs51Bus& bus);

    // The state after a reset: PC 0, SP 7, every register and internal RAM byte 0.
    void Reset();
    // Runs one instruction. The undefined opcode 0xA5 stops the core for good (until Reset):
    // a program that reaches it has gone astray, and nothing it does from there is
    // meaningful.
    void Step();
    bool Stopped() const { return m_stopped; }

    std::uint16_t Pc() const { return m_pc; }
    void SetPc(std::uint16_t pc) { m_pc = pc; }
    // Direct addresses: below 0x80 internal RAM, from 0x80 the special function registers.
    std::uint8_t Direct(std::uint8_t address) const;
    void SetDirect(std::uint8_t address, std::uint8_t value);
    // Indirect addresses reach all 256 bytes of internal RAM.
    std::uint8_t Internal(std::uint8_t address) const { return m_ram[address]; }
    void SetInternal(std::uint8_t address, std::uint8_t value) { m_ram[address] = value; }

private:
    struct Operand {
        bool indirect;
        std::uint8_t address;
    };

    std::uint8_t Fetch() { return m_bus.ReadCode(m_pc++); }
    std::uint16_t Fetch16();
    std::int8_t FetchRel() { return static_cast<std::int8_t>(Fetch()); }
    void Jump(std::int8_t rel) { m_pc = static_cast<std::uint16_t>(m_pc + rel); }

    std::uint8_t& Acc() { return m_sfr[sfr::kAcc - 0x80]; }
    std::uint8_t& B() { return m_sfr[sfr::kB - 0x80]; }
    std::uint8_t& Psw() { return m_sfr[sfr::kPsw - 0x80]; }
    bool Carry() const { return (m_sfr[sfr::kPsw - 0x80] & psw::kCarry) != 0; }
    void SetFlag(std::uint8_t flag, bool on);
    std::uint8_t RegisterAddress(unsigned n) const;
    std::uint16_t Dptr() const;
    void SetDptr(std::uint16_t value);

    // The operand that opcode bits 3..0 name: 5 direct, 6 and 7 @R0 and @R1, 8 to F R0 to R7.
    Operand OperandOf(unsigned low);
    std::uint8_t Read(Operand operand) const;
    void Write(Operand operand, std::uint8_t value);
    // Like OperandOf, with 4 an immediate byte.
    std::uint8_t SourceOf(unsigned low);

    bool Bit(std::uint8_t bit) const;
    void SetBit(std::uint8_t bit, bool on);

    void Push(std::uint8_t value);
    std::uint8_t Pop();
    void Call(std::uint16_t target);

    void Add(std::uint8_t value, bool withCarry);
    void Subtract(std::uint8_t value);
    void DecimalAdjust();
    void CompareAndJump(std::uint8_t first, std::uint8_t second);
    // Opcodes 0x40 to 0x6F: ORL, ANL and XRL into A or a direct byte.
    void Logic(std::uint8_t opcode);

    Mcs51Bus& m_bus;
    std::array<std::uint8_t, 256> m_ram{};
    std::array<std::uint8_t, 128> m_sfr{};
    std::uint16_t m_pc = 0;
    bool m_stopped = false;
};

}  // namespace velmor8::sim
