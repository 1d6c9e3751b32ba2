/*
 * Moves the compared processor state between a core and a MachineState, and turns such states into
 * text for failure messages. Internal RAM and the registers from 0x80 to 0xFF share addresses, so
 * each goes through its own accessors of the core. The text functions only read their arguments
 * and accept a state from either simulator.
 */
#include "tests/mcs51/machine_state.h"

#include "tests/mcs51/hex_text.h"

namespace velmor8::sim::testing {
namespace {

const char* NameOf(std::uint8_t address) {
    switch (address) {
        case sfr::kAcc:
            return "A";
        case sfr::kB:
            return "B";
        case sfr::kPsw:
            return "PSW";
        case sfr::kSp:
            return "SP";
        case sfr::kDpl0:
            return "DPL";
        case sfr::kDph0:
            return "DPH";
        default:
            return "?";
    }
}

std::string Difference(const std::string& what, unsigned ours, unsigned theirs, int digits) {
    return what + ": ours 0x" + Hex(ours, digits) + ", s51 0x" + Hex(theirs, digits);
}

}  // namespace

MachineState MachineState::Of(const Mcs51Core& core) {
    MachineState state;
    state.pc = core.Pc();
    for (unsigned i = 0; i < 256; ++i)
        state.iram[i] = core.Internal(static_cast<std::uint8_t>(i));
    for (unsigned i = 0; i < 128; ++i)
        state.sfr[i] = core.Direct(static_cast<std::uint8_t>(0x80 + i));
    return state;
}

// The registers go in by ascending address, so PSW at 0xD0 is written before A at 0xE0.
void MachineState::LoadInto(Mcs51Core& core) const {
    core.SetPc(pc);
    for (unsigned i = 0; i < 256; ++i)
        core.SetInternal(static_cast<std::uint8_t>(i), iram[i]);
    for (unsigned i = 0; i < 128; ++i)
        core.SetDirect(static_cast<std::uint8_t>(0x80 + i), sfr[i]);
}

std::vector<std::string> Differences(const MachineState& ours, const MachineState& theirs,
                                     bool parityMayLag) {
    std::vector<std::string> lines;
    if (ours.pc != theirs.pc)
        lines.push_back(Difference("PC", ours.pc, theirs.pc, 4));
    for (std::uint8_t address : kComparedRegisters) {
        const std::uint8_t ignored = parityMayLag && address == sfr::kPsw ? psw::kParity : 0;
        // The XOR leaves a 1 in each bit that differs. PSW 0x81 against 0x80 gives 0x01, which the
        // mask clears when parity may lag; a differing carry would still be reported.
        if ((ours.Sfr(address) ^ theirs.Sfr(address)) & ~ignored)
            lines.push_back(Difference(NameOf(address), ours.Sfr(address), theirs.Sfr(address), 2));
    }
    for (unsigned i = 0; i < 256; ++i)
        if (ours.iram[i] != theirs.iram[i])
            lines.push_back(
                Difference("iram[0x" + Hex(i, 2) + "]", ours.iram[i], theirs.iram[i], 2));
    return lines;
}

std::string Summary(const MachineState& state) {
    // PSW bits 3 and 4, left in place, are the address of the bank's R0: PSW 0x10 gives 0x10,
    // shown as bank 2.
    const unsigned bank = state.Sfr(sfr::kPsw) & 0x18u;
    std::string text = "A=" + Hex(state.Sfr(sfr::kAcc), 2) + " B=" + Hex(state.Sfr(sfr::kB), 2) +
                       " PSW=" + Hex(state.Sfr(sfr::kPsw), 2) +
                       " SP=" + Hex(state.Sfr(sfr::kSp), 2) +
                       " DPTR=" + Hex(state.Sfr(sfr::kDph0), 2) + Hex(state.Sfr(sfr::kDpl0), 2) +
                       " bank " + std::to_string(bank >> 3) + " R0-R7=";
    for (unsigned n = 0; n < 8; ++n)
        text += (n ? " " : "") + Hex(state.iram[bank + n], 2);
    // R0 and R1 hold an address themselves, hence the double lookup. Any byte is a valid index,
    // and from 0x80 up it means RAM, not a register.
    text += " @R0=" + Hex(state.iram[state.iram[bank]], 2) +
            " @R1=" + Hex(state.iram[state.iram[bank + 1]], 2);
    return text;
}

}  // namespace velmor8::sim::testing
