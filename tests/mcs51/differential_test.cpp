// Random programs run on our core and on s51, compared after each program on the program
// counter, the registers, all internal RAM and every external byte written. The programs of
// a batch share one code space and run one after another, each from where the last one left
// the machine (s51 takes state through commands slowly), and each batch ends with a check of
// the whole external data. A program on which the two part is run again one instruction at
// a time, and the first instruction whose result differs is printed with its operands.
//
// VELMOR8_MCS51_SEED and VELMOR8_MCS51_PROGRAMS choose another seed and count, for a longer
// run by hand (see README.md); a failure prints the pair that replays it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/mcs51_core.h"
#include "tests/mcs51/hex_text.h"
#include "tests/mcs51/instruction_set.h"
#include "tests/mcs51/machine_state.h"
#include "tests/mcs51/program_generator.h"
#include "tests/mcs51/reference_bus.h"
#include "tests/mcs51/s51_session.h"
#include "tests/sim/scratch_directory.h"
#include "tests/support/required_tool.h"

namespace velmor8::sim::testing {
namespace {

constexpr unsigned kDefaultSeed = 51;
constexpr unsigned kDefaultPrograms = 500;
// No program of ours runs this long unless it has wrecked a loop counter.
constexpr unsigned kMaxSteps = 3000;
constexpr unsigned kDataPages = 4;

unsigned FromEnvironment(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFul)
        throw std::invalid_argument(std::string(name) + " is not a number: " + text);
    return static_cast<unsigned>(value);
}

struct Program {
    GeneratedProgram code;
    std::uint8_t sp = 0, dpl = 0, dph = 0, page = 0;  // set as it starts
};

// What a batch starts from, and its programs.
struct World {
    std::unique_ptr<ReferenceBus> bus = std::make_unique<ReferenceBus>();
    MachineState state;
    std::vector<std::uint8_t> pages;  // the external pages that hold random data
    std::vector<Program> programs;
};

std::uint8_t RandomByte(std::mt19937& random) {
    return static_cast<std::uint8_t>(random() & 0xFF);
}

World MakeWorld(std::mt19937& random, unsigned maxPrograms) {
    World world;
    for (std::size_t at = 0; at < world.bus->code.size(); at += 4) {
        const auto word = static_cast<std::uint32_t>(random());
        for (unsigned i = 0; i < 4; ++i)
            world.bus->code[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    while (world.pages.size() < kDataPages) {
        const auto page = RandomByte(random);
        if (std::find(world.pages.begin(), world.pages.end(), page) == world.pages.end())
            world.pages.push_back(page);
    }
    for (std::uint8_t page : world.pages)
        for (unsigned i = 0; i < 256; ++i)
            world.bus->xdata[page << 8 | i] = RandomByte(random);
    for (auto& byte : world.state.iram)
        byte = RandomByte(random);
    for (std::uint8_t address : kComparedRegisters)
        world.state.SetSfr(address, RandomByte(random));

    ProgramGenerator generator(random, world.pages);
    auto origin = static_cast<std::uint16_t>(random() % 0x200);
    while (world.programs.size() < maxPrograms && origin + ProgramGenerator::kMaxSize <= 0xF000u) {
        Program program;
        program.code = generator.Generate(world.bus->code, origin);
        program.sp = RandomByte(random);
        program.dpl = RandomByte(random);
        program.dph = random() % 2 ? generator.DataPage() : RandomByte(random);
        program.page = generator.DataPage();
        origin = static_cast<std::uint16_t>(program.code.limit + random() % 32);
        world.programs.push_back(std::move(program));
    }
    return world;
}

struct Written {
    std::uint16_t address;
    std::uint8_t value;
};

// The external bytes written since the last call, each once, with their values now.
std::vector<Written> TakeWritten(ReferenceBus& bus) {
    std::vector<std::uint16_t> addresses = bus.written;
    bus.written.clear();
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    std::vector<Written> written;
    for (std::uint16_t address : addresses)
        written.push_back({address, bus.xdata[address]});
    return written;
}

void Prepare(Mcs51Core& core, const Program& program) {
    core.SetDirect(sfr::kSp, program.sp);
    core.SetDirect(sfr::kDpl0, program.dpl);
    core.SetDirect(sfr::kDph0, program.dph);
    core.SetDirect(sfr::kMpage, program.page);
    core.SetDirect(kP2, program.page);
    core.SetPc(program.code.start);
}

// The program has ended at its SJMP $, or gone somewhere no instruction of it begins (its
// return address or jump was wrecked): s51 is compared up to there.
bool Over(const Mcs51Core& core, const Program& program) {
    return core.Pc() == program.code.end || !program.code.StartsInstruction(core.Pc());
}

// Whether the instruction at pc writes PSW as a byte: s51's parity bit lags after it.
bool WritesPsw(const ReferenceBus& bus, std::uint16_t pc) {
    const InstructionInfo& info = InfoOf(bus.code[pc]);
    return std::any_of(info.operands.begin(), info.operands.end(), [&](const OperandSlot& slot) {
        return slot.kind == OperandKind::DirectWritten &&
               bus.code[static_cast<std::uint16_t>(pc + slot.offset)] == sfr::kPsw;
    });
}

struct OurRun {
    MachineState before;
    MachineState after;
    unsigned steps = 0;
    bool endsOnPswWrite = false;
    std::vector<Written> written;
    std::bitset<256> opcodes;  // those it ran
};

OurRun RunOurs(Mcs51Core& core, ReferenceBus& bus, const Program& program) {
    OurRun run;
    Prepare(core, program);
    run.before = MachineState::Of(core);
    bus.written.clear();
    do {
        run.endsOnPswWrite = WritesPsw(bus, core.Pc());
        run.opcodes.set(bus.code[core.Pc()]);
        core.Step();
        ++run.steps;
    } while (run.steps < kMaxSteps && !Over(core, program));
    run.after = MachineState::Of(core);
    run.written = TakeWritten(bus);
    return run;
}

void SetXdataImage(S51Session& session, const std::array<std::uint8_t, 0x10000>& xdata) {
    session.ClearXdata();
    for (unsigned at = 0; at < xdata.size();) {
        if (xdata[at] == 0) {
            ++at;
            continue;
        }
        unsigned end = at;
        while (end < xdata.size() && xdata[end] != 0)
            ++end;
        session.SetXdata(static_cast<std::uint16_t>(at),
                         std::span(xdata.data() + at, xdata.data() + end));
        at = end;
    }
}

// What differs between our state and external bytes written and s51's, one line each.
std::vector<std::string> Compare(const MachineState& ours, const std::vector<Written>& written,
                                 const MachineState& theirs,
                                 std::span<const std::uint8_t> theirBytes, bool parityMayLag) {
    std::vector<std::string> lines = Differences(ours, theirs, parityMayLag);
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i].value != theirBytes[i])
            lines.push_back("xdata[0x" + Hex(written[i].address, 4) + "]: ours 0x" +
                            Hex(written[i].value, 2) + ", s51 0x" + Hex(theirBytes[i], 2));
    return lines;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// Runs program `index` of the world again, one instruction at a time on both, and names the
// first instruction after which they differ.
std::string Reduce(const World& world, std::size_t index, const std::filesystem::path& folder) {
    auto bus = std::make_unique<ReferenceBus>(*world.bus);
    Mcs51Core core(*bus);
    world.state.LoadInto(core);
    for (std::size_t i = 0; i < index; ++i)
        RunOurs(core, *bus, world.programs[i]);
    const Program& program = world.programs[index];
    Prepare(core, program);
    bus->written.clear();

    std::filesystem::create_directories(folder);
    S51Session session(folder);
    session.LoadCode(bus->code);
    SetXdataImage(session, bus->xdata);
    const MachineState start = MachineState::Of(core);
    session.SetInternal(0, start.iram);
    session.SetRegisters(start);
    session.SetPc(start.pc);

    std::vector<MachineState> states{start};  // before each instruction, and after the last
    std::vector<std::vector<Written>> written;
    do {
        core.Step();
        states.push_back(MachineState::Of(core));
        written.push_back(TakeWritten(*bus));
        session.Step(1);
        session.RecordState();
        for (const Written& byte : written.back())
            session.RecordXdata(byte.address);
    } while (states.size() <= kMaxSteps && !Over(core, program));
    const S51Session::Recordings theirs = session.Run();

    std::size_t xdataAt = 0;
    for (std::size_t step = 0; step + 1 < states.size(); ++step) {
        const auto bytes = std::span(theirs.xdata).subspan(xdataAt, written[step].size());
        xdataAt += written[step].size();
        const std::vector<std::string> lines =
            Compare(states[step + 1], written[step], theirs.states[step], bytes,
                    WritesPsw(*bus, states[step].pc));
        if (lines.empty())
            continue;
        const MachineState& before = states[step];
        const InstructionInfo& info = InfoOf(bus->code[before.pc]);
        const auto instruction = std::span(bus->code).subspan(before.pc, info.length);
        std::string text;
        for (std::uint8_t byte : instruction)
            text += Hex(byte, 2) + " ";
        return "instruction " + std::to_string(step + 1) + " of the program at 0x" +
               Hex(program.code.start, 4) + " gives another result on s51:\n  0x" +
               Hex(before.pc, 4) + ": " + text + "  " + Disassemble(instruction, before.pc) +
               "\n  before it: " + Summary(before) + Lines(lines);
    }
    return "but no single instruction of it does when run one at a time";
}

// The comparison covers the whole instruction set: on our core alone, the first programs of
// the default run (the same as the run's own, as the generator draws them in turn) already run
// every opcode but RETI and the undefined one.
TEST(Mcs51ProgramGeneratorTest, ProgramsRunEveryOpcodeButRetiAndTheUndefinedOne) {
    constexpr unsigned kPrograms = 200;
    static_assert(kPrograms <= kDefaultPrograms);
    std::mt19937 random(kDefaultSeed);
    std::bitset<256> opcodes;
    for (unsigned done = 0; done < kPrograms;) {
        const World world = MakeWorld(random, kPrograms - done);
        auto bus = std::make_unique<ReferenceBus>(*world.bus);
        Mcs51Core core(*bus);
        world.state.LoadInto(core);
        for (const Program& program : world.programs)
            opcodes |= RunOurs(core, *bus, program).opcodes;
        done += static_cast<unsigned>(world.programs.size());
    }
    std::vector<std::string> missing;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (!opcodes[opcode])
            missing.push_back(Hex(opcode, 2));
    EXPECT_EQ(missing, (std::vector<std::string>{"32", "A5"}));
}

class Mcs51DifferentialTest : public ::testing::Test {
protected:
    void SetUp() override { velmor8::testing::RequireProgram("s51", "sdcc-ucsim"); }
};

TEST_F(Mcs51DifferentialTest, RandomProgramsEndAsOnS51) {
    const unsigned seed = FromEnvironment("VELMOR8_MCS51_SEED", kDefaultSeed);
    const unsigned count = FromEnvironment("VELMOR8_MCS51_PROGRAMS", kDefaultPrograms);
    const std::string replay = "\nreplay with VELMOR8_MCS51_SEED=" + std::to_string(seed) +
                               " VELMOR8_MCS51_PROGRAMS=" + std::to_string(count);
    std::cout << "seed " << seed << ", " << count << " programs\n";
    std::mt19937 random(seed);
    ScratchDirectory scratch;

    unsigned done = 0;
    unsigned long long instructions = 0;
    for (unsigned batch = 1; done < count; ++batch) {
        const World world = MakeWorld(random, count - done);
        auto bus = std::make_unique<ReferenceBus>(*world.bus);
        Mcs51Core core(*bus);
        world.state.LoadInto(core);

        const auto folder = scratch.Path() / ("batch-" + std::to_string(batch));
        std::filesystem::create_directories(folder);
        S51Session session(folder);
        session.LoadCode(bus->code);
        SetXdataImage(session, bus->xdata);
        session.SetInternal(0, world.state.iram);
        std::vector<OurRun> ours;
        for (const Program& program : world.programs) {
            ours.push_back(RunOurs(core, *bus, program));
            session.SetRegisters(ours.back().before);
            session.SetPc(program.code.start);
            session.Step(ours.back().steps);
            session.RecordState();
            for (const Written& byte : ours.back().written)
                session.RecordXdata(byte.address);
        }
        session.RecordXdata(0, 0x10000);
        const S51Session::Recordings theirs = session.Run();

        std::size_t xdataAt = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const auto bytes = std::span(theirs.xdata).subspan(xdataAt, ours[i].written.size());
            xdataAt += ours[i].written.size();
            const std::vector<std::string> lines = Compare(
                ours[i].after, ours[i].written, theirs.states[i], bytes, ours[i].endsOnPswWrite);
            if (!lines.empty())
                FAIL() << "batch " << batch << ", program " << i + 1 << " (" << ours[i].steps
                       << " instructions) ends otherwise on s51:" << Lines(lines) << "\n"
                       << Reduce(world, i, folder / "reduced") << replay;
        }
        // Written where ours wrote nothing: the whole external data, recorded last.
        const auto all = std::span(theirs.xdata).subspan(xdataAt);
        for (unsigned address = 0; address < 0x10000; ++address)
            if (bus->xdata[address] != all[address])
                FAIL() << "batch " << batch << " leaves external data at 0x" << Hex(address, 4)
                       << " 0x" << Hex(bus->xdata[address], 2) << " on our core, 0x"
                       << Hex(all[address], 2) << " on s51" << replay;
        done += static_cast<unsigned>(world.programs.size());
        for (const OurRun& run : ours)
            instructions += run.steps;
    }
    std::cout << done << " programs, " << instructions << " instructions, alike on s51\n";
}

}  // namespace
}  // namespace velmor8::sim::testing
