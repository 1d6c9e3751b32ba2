// One run of s51, the 8051 simulator of the Debian package sdcc-ucsim, in batch mode: the
// calls below write its command script, Run starts it on that script and reads back what the
// script recorded. s51 is slow to start and slower still to take code through commands, so
// a session loads the whole code space once, from a file, and then runs many things in it.
//
// s51 simulates an 8052 here (-t 52): 256 bytes of internal RAM like the FX2's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/mcs51/machine_state.h"

namespace velmor8::sim::testing {

class S51Session {
public:
    // folder holds the script, the code and the recordings; it must exist.
    explicit S51Session(std::filesystem::path folder);

    // The whole 64 KB code space; the first call of a session.
    void LoadCode(std::span<const std::uint8_t> code);
    void SetInternal(std::uint8_t address, std::span<const std::uint8_t> values);
    void SetXdata(std::uint16_t address, std::span<const std::uint8_t> values);
    // s51 starts with random external data; this sets all of it to 0.
    void ClearXdata();
    // Every register of kComparedRegisters and P2 from state (its RAM and PC stay).
    void SetRegisters(const MachineState& state);
    void SetSfr(std::uint8_t address, std::uint8_t value);
    void SetPc(std::uint16_t pc);
    void Step(unsigned count);
    // Runs from start until PC reaches stop.
    void RunFromTo(std::uint16_t start, std::uint16_t stop);

    // Takes down the state as it is at this point of the script, or count bytes of external
    // data from address; Run returns them in the order taken.
    void RecordState();
    void RecordXdata(std::uint16_t address, std::size_t count = 1);

    struct Recordings {
        std::vector<MachineState> states;
        std::vector<std::uint8_t> xdata;  // every byte recorded, in order
    };
    // Runs s51 on the script. Throws std::runtime_error, with the end of s51's own output,
    // when it fails or records less than it was asked to.
    Recordings Run();

private:
    std::filesystem::path File(const char* name) const { return m_folder / name; }
    void Command(const std::string& line);
    void SetMemory(const char* memory, unsigned address, std::span<const std::uint8_t> values);

    std::filesystem::path m_folder;
    std::string m_script;
    std::size_t m_states = 0;
    std::size_t m_xdataBytes = 0;
};

}  // namespace velmor8::sim::testing
