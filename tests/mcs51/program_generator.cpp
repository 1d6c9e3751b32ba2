/*
 * Builds a random 8051 program as a list of units and then fills in their branches. Generate
 * leaves 64 bytes for a table, then places up to three subroutines and the main code, each made by
 * GenerateRegion, which appends units until its budget is used up and passes them to Resolve. A
 * unit gets its final address when it is made and keeps its length afterwards, so Resolve may only
 * overwrite bytes. m_table and m_subroutines tell the unit builders what the current program has
 * placed so far.
 */
#include "tests/mcs51/program_generator.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>

#include "sim/mcs51_core.h"
#include "tests/mcs51/instruction_set.h"
#include "tests/mcs51/machine_state.h"

namespace velmor8::sim::testing {
namespace {

constexpr std::uint8_t kNop = 0x00;
constexpr std::uint8_t kRet = 0x22;
constexpr std::uint8_t kReti = 0x32;
constexpr std::uint8_t kJmpAtDptr = 0x73;
constexpr std::uint8_t kMovcAtDptr = 0x93;
constexpr std::uint8_t kPush = 0xC0;
constexpr std::uint8_t kPop = 0xD0;
constexpr std::uint8_t kSjmp = 0x80;
constexpr std::uint8_t kLcall = 0x12;
constexpr std::uint8_t kDjnzDirect = 0xD5;

// The registers a program may name besides internal RAM.
constexpr std::array<std::uint8_t, 6> kRegisters = {sfr::kSp,  sfr::kDpl0, sfr::kDph0,
                                                    sfr::kPsw, sfr::kAcc,  sfr::kB};
// The bit-addressable bytes among them.
constexpr std::array<std::uint8_t, 3> kBitRegisters = {sfr::kPsw, sfr::kAcc, sfr::kB};
// A bit address in a register is the register's address plus the bit number, so bit 3 of PSW at
// 0xD0 is 0xD3.
constexpr std::uint8_t kParityBit = sfr::kPsw + 0;
constexpr std::uint8_t kBankBit0 = sfr::kPsw + 3;
constexpr std::uint8_t kBankBit1 = sfr::kPsw + 4;

// The opcode's top three bits carry target bits 10..8, so the test must accept 0x11, 0x31 and so
// on up to 0xF1.
bool IsAbsoluteCall(std::uint8_t opcode) {
    return (opcode & 0x1F) == 0x11;  // ACALL: x1 with an odd high nibble
}

std::uint8_t Low(unsigned value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t High(unsigned value) {
    return static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

}  // namespace

// The binary search relies on ascending order, which Generate gets by appending regions and units
// in the order of their addresses.
bool GeneratedProgram::StartsInstruction(std::uint16_t address) const {
    return std::binary_search(instructionStarts.begin(), instructionStarts.end(), address);
}

// A branch whose target is settled once the whole region is known.
struct ProgramGenerator::Fixup {
    enum class Kind { Relative, Absolute11, Absolute16 };
    static constexpr int kForward = -1;

    Kind kind;
    // Offsets count from the start of the unit. A byte is enough, as the longest unit, a jump
    // table, takes 15 bytes.
    std::uint8_t at;        // the rel byte, the AJMP opcode, or the high byte of LJMP's target
    std::uint8_t next;      // where the branching instruction ends, in its unit
    int target = kForward;  // a unit's index, or any later unit within reach
};

// A few instructions that belong together: nothing branches into their middle.
struct ProgramGenerator::Unit {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> starts;  // offsets where instructions begin
    std::vector<Fixup> fixups;
    int loop = 0;  // 0 outside loops, else the loop whose body this is

    std::uint16_t End() const { return static_cast<std::uint16_t>(address + bytes.size()); }
    // The offset is noted before the bytes go in, while the size is still where the new
    // instruction begins.
    void Add(std::initializer_list<std::uint8_t> instruction) {
        starts.push_back(static_cast<std::uint8_t>(bytes.size()));
        bytes.insert(bytes.end(), instruction);
    }
};

ProgramGenerator::ProgramGenerator(std::mt19937& random, std::vector<std::uint8_t> dataPages)
    : m_random(random), m_dataPages(std::move(dataPages)) {}

// Gives 0 to bound - 1, as the distribution includes both ends. The bound must be at least 1,
// since 0 - 1 wraps to the largest unsigned value.
unsigned ProgramGenerator::Below(unsigned bound) {
    return std::uniform_int_distribution<unsigned>(0, bound - 1)(m_random);
}

bool ProgramGenerator::Chance(double probability) {
    return std::bernoulli_distribution(probability)(m_random);
}

// Needs at least one page in m_dataPages, or Below would get a bound of 0.
std::uint8_t ProgramGenerator::DataPage() {
    return m_dataPages[Below(static_cast<unsigned>(m_dataPages.size()))];
}

// One draw in four names a register. The rest stay below 0x80, because a direct address from there
// up means a register, not RAM.
std::uint8_t ProgramGenerator::ReadDirect() {
    if (Chance(0.25))
        return kRegisters[Below(kRegisters.size())];
    return static_cast<std::uint8_t>(Below(0x80));
}

// Draws again until the address is allowed, which keeps the remaining addresses in the proportions
// of ReadDirect.
std::uint8_t ProgramGenerator::WrittenDirect(Region region, bool forDjnz) {
    for (;;) {
        const std::uint8_t address = ReadDirect();
        // A subroutine keeps SP to find its way back. DJNZ may jump past the ORL A, #0 that
        // must follow a write to PSW.
        if ((region == Region::Subroutine && address == sfr::kSp) ||
            (forDjnz && address == sfr::kPsw))
            continue;
        return address;
    }
}

// Bit addresses below 0x80 lie in the RAM bytes 0x20 to 0x2F; the others are a register's address
// plus a bit number from 0 to 7.
std::uint8_t ProgramGenerator::ReadBit() {
    if (Chance(0.4))
        return static_cast<std::uint8_t>(kBitRegisters[Below(kBitRegisters.size())] + Below(8));
    return static_cast<std::uint8_t>(Below(0x80));
}

std::uint8_t ProgramGenerator::WrittenBit() {
    for (;;) {
        const std::uint8_t bit = ReadBit();
        if (bit != kParityBit && bit != kBankBit0 && bit != kBankBit1)
            return bit;
    }
}

// Draws opcodes until one is allowed here, then fills its operand bytes by kind. The address must
// be the unit's final one, because the choice between ACALL and LCALL depends on it. Jumps are
// left as fixups for Resolve, while calls are complete at once, as their targets already stand.
ProgramGenerator::Unit ProgramGenerator::RandomInstruction(Region region, std::uint16_t address,
                                                           int loop) {
    const bool inSubroutine = region == Region::Subroutine;
    std::uint8_t opcode = 0;
    for (;;) {
        opcode = static_cast<std::uint8_t>(Below(256));
        // RET only closes subroutines. JMP @A+DPTR comes only with a jump table of its own,
        // MOVC A, @A+DPTR only after a MOV DPTR that keeps A + DPTR below 0x10000.
        if (opcode == kUndefinedOpcode || opcode == kReti || opcode == kRet ||
            opcode == kJmpAtDptr || opcode == kMovcAtDptr)
            continue;
        // In a subroutine, a PUSH or POP would move SP away from the return address that the
        // closing RET needs.
        if (inSubroutine && (opcode == kPush || opcode == kPop))
            continue;
        // Without a subroutine there is nothing to call, and the draw of a target below would get
        // a bound of 0.
        if ((IsAbsoluteCall(opcode) || opcode == kLcall) && m_subroutines.empty())
            continue;
        break;
    }

    const InstructionInfo& info = InfoOf(opcode);
    Unit unit;
    unit.address = address;
    unit.loop = loop;
    unit.starts.push_back(0);
    // The NOP bytes hold the place of branch operands until Resolve overwrites them.
    unit.bytes.assign(info.length, kNop);
    unit.bytes[0] = opcode;
    bool writesPsw = false;
    for (const OperandSlot& slot : info.operands) {
        std::uint8_t& byte = unit.bytes[slot.offset];
        switch (slot.kind) {
            case OperandKind::Direct:
                byte = ReadDirect();
                break;
            case OperandKind::DirectWritten:
                byte = WrittenDirect(region, opcode == kDjnzDirect);
                writesPsw = writesPsw || byte == sfr::kPsw;
                break;
            case OperandKind::Bit:
                byte = ReadBit();
                break;
            case OperandKind::BitWritten:
                byte = WrittenBit();
                break;
            case OperandKind::Immediate:
                byte = static_cast<std::uint8_t>(Below(256));
                break;
            case OperandKind::Immediate16: {  // MOV DPTR: mostly at data worth reading
                const unsigned value = Chance(0.5) ? DataPage() << 8 | Below(256) : Below(0x10000);
                // The high byte comes first: page 0x20 with low byte 0x34 is stored as 0x20, 0x34.
                byte = High(value);
                unit.bytes[slot.offset + 1u] = Low(value);
                break;
            }
            case OperandKind::Relative:
                unit.fixups.push_back({Fixup::Kind::Relative, slot.offset, info.length});
                break;
            case OperandKind::Address11:
            case OperandKind::Address16: {
                const bool call = IsAbsoluteCall(opcode) || opcode == kLcall;
                if (!call) {
                    const auto kind = slot.kind == OperandKind::Address11 ? Fixup::Kind::Absolute11
                                                                          : Fixup::Kind::Absolute16;
                    // An AJMP is patched from its opcode on, since that holds the target's top
                    // bits; an LJMP keeps its opcode and is patched from its first address byte.
                    unit.fixups.push_back(
                        {kind, slot.kind == OperandKind::Address11 ? std::uint8_t{0} : slot.offset,
                         info.length});
                    break;
                }
                // A call goes to a subroutine placed before; ACALL reaches only its own 2 KB.
                const std::uint16_t target =
                    m_subroutines[Below(static_cast<unsigned>(m_subroutines.size()))];
                // ACALL takes the upper five target bits from the address after its own two bytes.
                // At 0x07FE that is 0x0800, so a target of 0x0700 is out of reach and gets an
                // LCALL.
                const auto next = static_cast<std::uint16_t>(address + 2);
                if (IsAbsoluteCall(opcode) && (target & 0xF800) == (next & 0xF800)) {
                    // Target bits 10..8 move to opcode bits 7..5: 0x0345 >> 3 is 0x68, masked
                    // 0x60, which gives the bytes 0x71, 0x45.
                    unit.bytes = {static_cast<std::uint8_t>((target >> 3 & 0xE0) | 0x11),
                                  Low(target)};
                } else {
                    // An ACALL out of reach grows to three bytes here. That is harmless to
                    // addresses, as the next unit takes its own from End() once this one is
                    // finished.
                    unit.bytes = {kLcall, High(target), Low(target)};
                }
                break;
            }
        }
    }
    // The ORL joins the same unit, so no branch can be aimed between it and the write to PSW.
    if (writesPsw)
        unit.Add({0x44, 0x00});  // ORL A, #0: s51 works the parity bit out again
    return unit;
}

// ANL A, #3; RL A; MOV DPTR, #table; JMP @A+DPTR; table: four SJMPs forward.
ProgramGenerator::Unit ProgramGenerator::JumpTable(std::uint16_t address, int loop) {
    Unit unit;
    unit.address = address;
    unit.loop = loop;
    // The four instructions before the table take 2 + 1 + 3 + 1 = 7 bytes; a change to any of them
    // must change this sum.
    const auto table = static_cast<std::uint16_t>(address + 7);
    // The mask and the rotation turn A into 0, 2, 4 or 6, the offsets of the two-byte SJMPs. With
    // A = 0xFE the mask leaves 2 and RL makes it 4, the third entry.
    unit.Add({0x54, 0x03});
    unit.Add({0x23});
    unit.Add({0x90, High(table), Low(table)});
    unit.Add({kJmpAtDptr});
    for (int entry = 0; entry < 4; ++entry) {
        // Taken before Add, so the size is the offset of the SJMP opcode and one more is its rel
        // byte. For the first entry that is 8, and the branch counts from 9.
        const auto at = static_cast<std::uint8_t>(unit.bytes.size() + 1);
        unit.Add({kSjmp, 0x00});
        unit.fixups.push_back({Fixup::Kind::Relative, at, static_cast<std::uint8_t>(at + 1)});
    }
    return unit;
}

// MOV DPTR, #somewhere in the program's table; MOVC A, @A+DPTR.
ProgramGenerator::Unit ProgramGenerator::TableRead(std::uint16_t address, int loop) {
    Unit unit;
    unit.address = address;
    unit.loop = loop;
    // Generate keeps the table at 0xEC00 or below, so the highest address read is 0xEC00 + 63 +
    // 255 = 0xED3E, whatever A holds.
    const auto from = static_cast<std::uint16_t>(m_table + Below(64));
    unit.Add({0x90, High(from), Low(from)});
    unit.Add({kMovcAtDptr});
    return unit;
}

// MOV MPAGE, #page; MOV P2, #page: our core pages MOVX @Ri by the one, s51 by the other.
ProgramGenerator::Unit ProgramGenerator::PageChange(std::uint16_t address, int loop) {
    Unit unit;
    unit.address = address;
    unit.loop = loop;
    // One draw serves both writes, and one unit holds them, so no branch is aimed between them to
    // leave the two pages unequal.
    const std::uint8_t page = DataPage();
    unit.Add({0x75, sfr::kMpage, page});
    unit.Add({0x75, kP2, page});
    return unit;
}

// Fills a region from address on and closes it with SJMP $ or RET. The budget is a lower bound: it
// is checked only between units or whole loops, so the last of them may run past it.
std::vector<ProgramGenerator::Unit> ProgramGenerator::GenerateRegion(Region region,
                                                                     std::uint16_t address,
                                                                     unsigned budget) {
    std::vector<Unit> units;
    // Reads the end of the last unit in the list, so a unit must be pushed before the address of
    // the following one is asked for.
    const auto next = [&] { return units.empty() ? address : units.back().End(); };
    const auto anyUnit = [&](int loop) {
        const unsigned kind = Below(20);
        if (kind == 0)
            return JumpTable(next(), loop);
        if (kind == 1)
            return TableRead(next(), loop);
        if (kind == 2)
            return PageChange(next(), loop);
        return RandomInstruction(region, next(), loop);
    };

    while (static_cast<unsigned>(next() - address) < budget) {
        if (!Chance(0.06)) {
            units.push_back(anyUnit(0));
            continue;
        }
        // A loop of one to four rounds on a register or a RAM byte, a short body, DJNZ back.
        const int loop = ++m_loops;
        // Never 0: DJNZ decrements before it tests, so a counter of 0 would mean 256 rounds.
        const auto rounds = static_cast<std::uint8_t>(1 + Below(4));
        const bool onRegister = Chance(0.5);
        const auto n = static_cast<std::uint8_t>(Below(8));
        // The range 0x08 to 0x7F stays clear of register bank 0 and of the direct addresses that
        // mean registers.
        const auto counter = static_cast<std::uint8_t>(0x08 + Below(0x78));
        // The head keeps loop number 0, so a branch from outside may land on it but not in the
        // body. The counter is thus set before the loop is entered.
        Unit head;
        head.address = next();
        if (onRegister)
            head.Add({static_cast<std::uint8_t>(0x78 + n), rounds});
        else
            head.Add({0x75, counter, rounds});
        units.push_back(std::move(head));
        // Taken after the head is pushed, so DJNZ returns to the first body unit and does not load
        // the counter again.
        const auto first = static_cast<int>(units.size());
        // Keeps the loop within the 128 bytes DJNZ can jump back. The body stops growing at 79
        // bytes at most, so it ends by 78 + 15 = 93, and a three-byte DJNZ makes 96.
        const unsigned bodyBytes = 10 + Below(70);
        do
            units.push_back(anyUnit(loop));
        while (static_cast<unsigned>(next() - units[first].address) < bodyBytes);
        Unit back;
        back.address = next();
        // As part of the loop, the DJNZ is a target for forward branches in the body, which gives
        // even the last body unit somewhere to go.
        back.loop = loop;
        if (onRegister)
            back.Add({static_cast<std::uint8_t>(0xD8 + n), 0x00});
        else
            back.Add({kDjnzDirect, counter, 0x00});
        const auto at = static_cast<std::uint8_t>(back.bytes.size() - 1);
        back.fixups.push_back(
            {Fixup::Kind::Relative, at, static_cast<std::uint8_t>(at + 1), first});
        units.push_back(std::move(back));
    }

    Unit last;
    last.address = next();
    if (region == Region::Main)
        last.Add({kSjmp, 0xFE});  // SJMP $
    else
        last.Add({kRet});
    units.push_back(std::move(last));
    // Must wait until the closing unit is in the list, since it may be the only target left for
    // the branch before it.
    Resolve(units);
    return units;
}

// Picks a target for each forward fixup, checks its reach and writes the displacement or address
// over the placeholder bytes. The units must be a whole region in address order.
void ProgramGenerator::Resolve(std::vector<Unit>& units) {
    for (std::size_t u = 0; u < units.size(); ++u) {
        Unit& unit = units[u];
        for (const Fixup& fixup : unit.fixups) {
            const auto from = static_cast<std::uint16_t>(unit.address + fixup.next);
            const auto reaches = [&](std::uint16_t target) {
                switch (fixup.kind) {
                    case Fixup::Kind::Relative:
                        // Both addresses are promoted to int, so the difference is signed and does
                        // not wrap at 16 bits.
                        return target - from >= -128 && target - from <= 127;
                    case Fixup::Kind::Absolute11:
                        return (target & 0xF800) == (from & 0xF800);
                    case Fixup::Kind::Absolute16:
                        return true;
                }
                return false;
            };
            std::size_t target = 0;
            if (fixup.target != Fixup::kForward) {
                target = static_cast<std::size_t>(fixup.target);
            } else {
                // Later units of the same loop body, or outside any loop: never into the
                // middle of another loop.
                std::vector<std::size_t> candidates;
                // Addresses ascend, so the first unit out of reach ends the search: those behind
                // it are farther away still.
                for (std::size_t t = u + 1; t < units.size() && reaches(units[t].address); ++t)
                    if ((units[t].loop == unit.loop || units[t].loop == 0) &&
                        units[t].address >= from)
                        candidates.push_back(t);
                // The unit right after a branching one always qualifies: after a body unit comes
                // one of the same loop, and after a unit outside loops comes another outside or a
                // loop's head. An empty list means that this order was broken.
                if (candidates.empty())
                    throw std::logic_error("a forward branch with nowhere to go");
                target = candidates[Below(static_cast<unsigned>(candidates.size()))];
            }
            const std::uint16_t address = units[target].address;
            if (!reaches(address))
                throw std::logic_error("a loop body too long for DJNZ");
            switch (fixup.kind) {
                case Fixup::Kind::Relative:
                    // The low byte is the two's complement displacement: from 0x0105 back to
                    // 0x0100 is -5, stored as 0xFB.
                    unit.bytes[fixup.at] = Low(static_cast<unsigned>(address - from));
                    break;
                case Fixup::Kind::Absolute11:
                    // Same layout as ACALL, but with 0x01 in the low five bits: target 0x0345
                    // becomes 0x61, 0x45.
                    unit.bytes[fixup.at] = static_cast<std::uint8_t>((address >> 3 & 0xE0) | 0x01);
                    unit.bytes[fixup.at + 1u] = Low(address);
                    break;
                case Fixup::Kind::Absolute16:
                    unit.bytes[fixup.at] = High(address);
                    unit.bytes[fixup.at + 1u] = Low(address);
                    break;
            }
        }
    }
}

// The span is indexed by code address, not from origin, so it must reach up to the program's
// limit. The size and reach checks all come before the first write to it, and the 64 table bytes
// are left as the caller filled them.
GeneratedProgram ProgramGenerator::Generate(std::span<std::uint8_t> code, std::uint16_t origin) {
    if (origin + kMaxSize > 0xF000u)
        throw std::logic_error("a program placed too high for MOVC A, @A+PC");
    GeneratedProgram program;
    std::vector<Unit> all;

    // Bytes for MOVC to read; the rest of code space is random too.
    m_table = origin;
    auto address = static_cast<std::uint16_t>(origin + 64);

    m_subroutines.clear();
    const unsigned subroutines = Below(4);
    for (unsigned i = 0; i < subroutines; ++i) {
        std::vector<Unit> units = GenerateRegion(Region::Subroutine, address, 8 + Below(40));
        // Listed only after its code is generated, so a subroutine can call earlier ones but never
        // itself, and calls cannot recurse.
        m_subroutines.push_back(address);
        // Must come before the move below, which may leave the units without their bytes and End()
        // without meaning.
        address = units.back().End();
        all.insert(all.end(), std::make_move_iterator(units.begin()),
                   std::make_move_iterator(units.end()));
    }

    program.start = address;
    std::vector<Unit> units = GenerateRegion(Region::Main, address, 60 + Below(240));
    program.end = units.back().address;
    program.limit = units.back().End();
    all.insert(all.end(), std::make_move_iterator(units.begin()),
               std::make_move_iterator(units.end()));
    // The present budgets stay below this: 64 for the table, at most 3 * 146 for subroutines and
    // 399 for the main code make 901. Larger budgets or units need this sum worked out again.
    if (static_cast<unsigned>(program.limit - origin) > kMaxSize)
        throw std::logic_error("a program larger than kMaxSize");

    for (const Unit& unit : all) {
        std::copy(unit.bytes.begin(), unit.bytes.end(), code.begin() + unit.address);
        for (std::uint8_t start : unit.starts)
            program.instructionStarts.push_back(static_cast<std::uint16_t>(unit.address + start));
    }
    return program;
}

}  // namespace velmor8::sim::testing
