// Exhaustive sweeps of the arithmetic: one 8051 program per sweep loops a byte X (at 0x30)
// and a byte Y (at 0x31) over all their values, runs each case of the sweep on them and
// stores A and PSW (and B) in external data from 0 on. Our core and s51 run the same
// program, a range of X at a time so that the results of one run fit in 64 KB, and the first
// result in which they differ is named with its operands.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/mcs51_core.h"
#include "tests/mcs51/hex_text.h"
#include "tests/mcs51/instruction_set.h"
#include "tests/mcs51/reference_bus.h"
#include "tests/mcs51/s51_session.h"
#include "tests/sim/scratch_directory.h"
#include "tests/support/required_tool.h"

namespace velmor8::sim::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kX = 0x30;
constexpr std::uint8_t kY = 0x31;
constexpr std::uint8_t kFirstX = 0x35;  // a run covers X from this value
constexpr std::uint8_t kEndX = 0x36;    // up to this one (0: to the end)

// Loads the case's inputs from X and Y, then the instruction under test.
struct SweepCase {
    Bytes setup;
    Bytes instruction;
    std::string note;  // e.g. "CY=1 before"
};

struct Sweep {
    std::string name;
    std::string x;  // what X and Y are to the instruction, for the message
    std::string y;
    unsigned yStep;  // Y runs 0, yStep, 2 yStep ... below 256
    bool withB;
    std::vector<SweepCase> cases;

    unsigned YCount() const { return 256 / yStep; }
    unsigned RecordSize() const { return withB ? 3 : 2; }
    unsigned BytesPerX() const {
        return YCount() * static_cast<unsigned>(cases.size()) * RecordSize();
    }
    unsigned XPerRun() const { return std::min(256u, 0x10000u / BytesPerX()); }
};

// gtest names a failing sweep by this.
void PrintTo(const Sweep& sweep, std::ostream* out) {
    *out << sweep.name;
}

void Append(Bytes& code, std::initializer_list<std::uint8_t> bytes) {
    code.insert(code.end(), bytes);
}

void AppendJump(Bytes& code, std::size_t target) {  // LJMP target
    Append(code, {0x02, static_cast<std::uint8_t>(target >> 8), static_cast<std::uint8_t>(target)});
}

void AppendStore(Bytes& code) {  // MOVX @DPTR, A; INC DPTR
    Append(code, {0xF0, 0xA3});
}

struct SweepProgram {
    Bytes code;
    std::uint16_t end;  // its closing SJMP $
};

SweepProgram Build(const Sweep& sweep) {
    Bytes code;
    Append(code, {0x90, 0x00, 0x00});   // MOV DPTR, #0
    Append(code, {0x85, kFirstX, kX});  // MOV X, first X
    const std::size_t outer = code.size();
    Append(code, {0x75, kY, 0x00});  // MOV Y, #0
    const std::size_t inner = code.size();
    for (const SweepCase& sweepCase : sweep.cases) {
        code.insert(code.end(), sweepCase.setup.begin(), sweepCase.setup.end());
        code.insert(code.end(), sweepCase.instruction.begin(), sweepCase.instruction.end());
        AppendStore(code);
        Append(code, {0xE5, 0xD0});  // MOV A, PSW: A is still the result, and so is P
        AppendStore(code);
        if (sweep.withB) {
            Append(code, {0xE5, 0xF0});  // MOV A, B
            AppendStore(code);
        }
    }
    // Y += step, again until it wraps to 0.
    Append(code, {0xE5, kY, 0x24, static_cast<std::uint8_t>(sweep.yStep), 0xF5, kY, 0x60, 0x03});
    AppendJump(code, inner);
    // X += 1, again until it is the end X: INC X; MOV A, X; CJNE A, end X, +2; SJMP +3.
    Append(code, {0x05, kX, 0xE5, kX, 0xB5, kEndX, 0x02, 0x80, 0x03});
    AppendJump(code, outer);
    const auto end = static_cast<std::uint16_t>(code.size());
    Append(code, {0x80, 0xFE});  // SJMP $
    return {code, end};
}

// A with the second operand at Y, once with the carry clear and once set.
Sweep Binary(const std::string& name, std::uint8_t opcode) {
    const Bytes instruction{opcode, kY};
    return {name,
            "A",
            "(0x31)",
            1,
            false,
            {{{0xE5, kX, 0xC3}, instruction, "CY=0 before"},
             {{0xE5, kX, 0xD3}, instruction, "CY=1 before"}}};
}

// A and B, with the carry set before (they clear it).
Sweep Multiplicative(const std::string& name, std::uint8_t opcode) {
    return {name, "A", "B", 1, true, {{{0xE5, kX, 0x85, kY, 0xF0, 0xD3}, {opcode}, "CY=1 before"}}};
}

// PSW from Y, then A from X: s51 works the parity bit out when A is written.
Bytes PswThenA() {
    return {0x85, kY, 0xD0, 0xE5, kX};
}

// Every A with every PSW but the parity bit, which is A's own.
Sweep OnEveryPsw(const std::string& name, std::uint8_t opcode) {
    return {name, "A", "PSW", 2, false, {{PswThenA(), {opcode}, ""}}};
}

// Every A with the carry clear and set: the rotates through it and the carry's logic and
// moves on every bit of A.
Sweep OnCarry(const std::string& name, const std::vector<Bytes>& instructions) {
    Sweep sweep{name, "A", "PSW", 0x80, false, {}};
    for (const Bytes& instruction : instructions)
        sweep.cases.push_back({PswThenA(), instruction, ""});
    return sweep;
}

std::vector<Bytes> CarryBitInstructions() {
    std::vector<Bytes> instructions;
    // ANL C, bit; ANL C, /bit; ORL C, bit; ORL C, /bit; MOV C, bit; MOV bit, C; CPL; CLR; SETB
    for (std::uint8_t opcode : Bytes{0x82, 0xB0, 0x72, 0xA0, 0xA2, 0x92, 0xB2, 0xC2, 0xD2})
        for (std::uint8_t bit = sfr::kAcc; bit < sfr::kAcc + 8; ++bit)
            instructions.push_back({opcode, bit});
    return instructions;
}

std::vector<Sweep> Sweeps() {
    return {
        Binary("Add", 0x25),
        Binary("AddWithCarry", 0x35),
        Binary("SubtractWithBorrow", 0x95),
        Multiplicative("Multiply", 0xA4),
        Multiplicative("Divide", 0x84),
        OnEveryPsw("DecimalAdjust", 0xD4),
        OnCarry("Rotates", {{0x23}, {0x03}, {0x33}, {0x13}}),
        OnCarry("CarryBits", CarryBitInstructions()),
    };
}

std::string Record(std::span<const std::uint8_t> record) {
    std::string text = "A=0x" + Hex(record[0], 2) + " PSW=0x" + Hex(record[1], 2);
    if (record.size() > 2)
        text += " B=0x" + Hex(record[2], 2);
    return text;
}

// Names the case behind the result at index, with both sides' results.
std::string Describe(const Sweep& sweep, std::size_t index, std::span<const std::uint8_t> ours,
                     std::span<const std::uint8_t> theirs) {
    const std::size_t record = index / sweep.RecordSize();
    const SweepCase& sweepCase = sweep.cases[record % sweep.cases.size()];
    const std::size_t round = record / sweep.cases.size();
    const auto x = static_cast<unsigned>(round / sweep.YCount());
    const auto y = static_cast<unsigned>(round % sweep.YCount() * sweep.yStep);
    const std::size_t at = record * sweep.RecordSize();
    std::string text = Disassemble(sweepCase.instruction, 0) + " with " + sweep.x + "=0x" +
                       Hex(x, 2) + " " + sweep.y + "=0x" + Hex(y, 2);
    if (!sweepCase.note.empty())
        text += ", " + sweepCase.note;
    return text + ":\n  ours " + Record(ours.subspan(at, sweep.RecordSize())) + "\n  s51  " +
           Record(theirs.subspan(at, sweep.RecordSize()));
}

class Mcs51SweepTest : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override { velmor8::testing::RequireProgram("s51", "sdcc-ucsim"); }
};

TEST_P(Mcs51SweepTest, EveryCaseGivesWhatS51Gives) {
    const Sweep& sweep = GetParam();
    const SweepProgram program = Build(sweep);
    auto bus = std::make_unique<ReferenceBus>();
    std::copy(program.code.begin(), program.code.end(), bus->code.begin());
    Mcs51Core core(*bus);
    ScratchDirectory scratch;
    S51Session session(scratch.Path());
    session.LoadCode(bus->code);

    std::vector<std::uint8_t> ours;
    for (unsigned first = 0; first < 256; first += sweep.XPerRun()) {
        const unsigned end = std::min(256u, first + sweep.XPerRun());
        const Bytes range{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(end)};
        const std::size_t bytes = std::size_t{end - first} * sweep.BytesPerX();

        core.SetInternal(kFirstX, range[0]);
        core.SetInternal(kEndX, range[1]);
        core.SetPc(0);
        // Far more steps than a run takes: a core that loops for ever stops here.
        for (std::size_t steps = 0; core.Pc() != program.end && steps < bytes * 64; ++steps)
            core.Step();
        ASSERT_EQ(core.Pc(), program.end) << "the sweep never ended on our core";
        ours.insert(ours.end(), bus->xdata.begin(),
                    bus->xdata.begin() + static_cast<std::ptrdiff_t>(bytes));

        session.SetInternal(kFirstX, range);
        session.RunFromTo(0, program.end);
        session.RecordXdata(0, bytes);
    }
    const std::vector<std::uint8_t> theirs = session.Run().xdata;

    ASSERT_EQ(ours.size(), std::size_t{256} * sweep.BytesPerX());
    const auto differs = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    if (differs.first != ours.end())
        FAIL() << Describe(sweep, static_cast<std::size_t>(differs.first - ours.begin()), ours,
                           theirs);
}

INSTANTIATE_TEST_SUITE_P(Mcs51, Mcs51SweepTest, ::testing::ValuesIn(Sweeps()),
                         [](const ::testing::TestParamInfo<Sweep>& param) {
                             return param.param.name;
                         });

}  // namespace
}  // namespace velmor8::sim::testing
