/*
 * Runs s51 as a batch job. The setters, steps and recorders mostly just append commands to
 * m_script; Run then writes the script, starts s51 once and reads back the files it dumped.
 * Commands take effect in the order of the calls, so state has to be set before a step and
 * recorded after it. All recordings of a kind share one file, and m_states and m_xdataBytes count
 * what Run must find there.
 */
#include "tests/mcs51/s51_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/mcs51/hex_text.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace velmor8::sim::testing {
namespace {

constexpr const char* kScript = "script.cmd";
constexpr const char* kCode = "code.hex";
constexpr const char* kLog = "s51.log";
constexpr const char* kIram = "iram.bin";
constexpr const char* kSfr = "sfr.bin";
constexpr const char* kPc = "pc.txt";
constexpr const char* kXdata = "xdata.bin";

// s51's own values per command line stay well below its line length this way.
constexpr std::size_t kValuesPerCommand = 64;

// A file that cannot be opened reads as empty. Run relies on this: with no external data recorded
// there is no such file, and 0 bytes are expected.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes data records of up to 32 bytes and the end record. The record's address field has four
// hex digits, so the code may be at most 64 KB.
void WriteIntelHex(const std::filesystem::path& path, std::span<const std::uint8_t> code) {
    std::ofstream out(path);
    constexpr std::size_t kRecord = 32;
    for (std::size_t at = 0; at < code.size(); at += kRecord) {
        const std::size_t count = std::min(kRecord, code.size() - at);
        // The checksum covers the count, both address bytes and the data; record type 00 adds
        // nothing. For 32 zero bytes at 0x0120 the sum is 0x20 + 0x01 + 0x20 = 0x41, and the
        // checksum 0xBF.
        unsigned sum = static_cast<unsigned>(count + (at >> 8) + (at & 0xFF));
        out << ':' << Hex(static_cast<unsigned>(count), 2) << Hex(static_cast<unsigned>(at), 4)
            << "00";
        for (std::size_t i = 0; i < count; ++i) {
            out << Hex(code[at + i], 2);
            sum += code[at + i];
        }
        // The outer mask matters when the sum's low byte is 0: 0x100 must then be printed as 00.
        out << Hex((0x100 - (sum & 0xFF)) & 0xFF, 2) << '\n';
    }
    out << ":00000001FF\n";
}

// pc prints the instruction at PC, "0x0123  ? 80 fe  SJMP 0x0123", after a line of its own
// for a label that s51's code analyser put there, "0x0123  <.label$12>:".
std::vector<std::uint16_t> ReadPcs(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::uint16_t> pcs;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string address, next;
        words >> address >> next;
        // Searching backwards from position 0 tests only the start of a word. Label lines fail the
        // second test, so each pc command yields one entry.
        if (address.rfind("0x", 0) == 0 && next.rfind('<', 0) != 0)
            pcs.push_back(static_cast<std::uint16_t>(std::stoul(address, nullptr, 16)));
    }
    return pcs;
}

// Gives the last 20 lines, or all of a shorter log; a log that cannot be opened gives an empty
// text.
std::string Tail(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string text;
    for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        text += "\n  " + lines[i];
    return text;
}

// s51's file names go into its commands unquoted (redirections) or in double quotes.
bool PlainPath(const std::string& path) {
    return std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
               c == '-' || c == '+';
    });
}

// Waits for s51 to end and returns its exit status, or -1 if it could not be started or was ended
// by a signal.
int RunS51(const std::filesystem::path& script, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input s51 cannot sit waiting for commands from a terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added, so standard output already is the log when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // -b: no colour escapes in the log; -q: quiet; -t 52: an 8052; -C: the script.
    std::vector<std::string> arguments = {"s51", "-b", "-q", "-t", "52", "-C", script.string()};
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must stay unchanged until the spawn;
    // the null pointer ends the list.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "s51", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A signal handled here can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

S51Session::S51Session(std::filesystem::path folder) : m_folder(std::move(folder)) {
    if (!PlainPath(m_folder.string()))
        throw std::runtime_error("s51 cannot be handed files under " + m_folder.string() +
                                 ": set TMPDIR to a path of letters, digits and / . _ - +");
    // s51 stops a run where a push takes SP past 0xFF; an 8051 wraps to 0 and goes on.
    Command("set error stack off");
}

void S51Session::Command(const std::string& line) {
    m_script += line;
    m_script += '\n';
}

// Splits the values over several commands: 256 bytes at 0 become four, at 0x0000, 0x0040, 0x0080
// and 0x00C0. No values, no command.
void S51Session::SetMemory(const char* memory, unsigned address,
                           std::span<const std::uint8_t> values) {
    for (std::size_t at = 0; at < values.size(); at += kValuesPerCommand) {
        std::string line =
            std::string("set mem ") + memory + " 0x" + Hex(static_cast<unsigned>(address + at), 4);
        const std::size_t end = std::min(values.size(), at + kValuesPerCommand);
        for (std::size_t i = at; i < end; ++i)
            line += " 0x" + Hex(values[i], 2);
        Command(line);
    }
}

// The hex file is written at once, but s51 reads it only during Run. A second call before that
// replaces the code for both commands.
void S51Session::LoadCode(std::span<const std::uint8_t> code) {
    WriteIntelHex(File(kCode), code);
    Command("file \"" + File(kCode).string() + "\"");
}

void S51Session::SetInternal(std::uint8_t address, std::span<const std::uint8_t> values) {
    SetMemory("iram", address, values);
}

void S51Session::SetXdata(std::uint16_t address, std::span<const std::uint8_t> values) {
    SetMemory("xram", address, values);
}

void S51Session::ClearXdata() {
    Command("fill xram 0 0xffff 0");
}

void S51Session::SetSfr(std::uint8_t address, std::uint8_t value) {
    SetMemory("sfr", address, std::span(&value, 1));
}

// Sets only registers; internal RAM and PC have their own setters.
void S51Session::SetRegisters(const MachineState& state) {
    for (std::uint8_t address : {sfr::kSp, sfr::kDpl0, sfr::kDph0, sfr::kB, kP2, sfr::kPsw})
        SetSfr(address, state.Sfr(address));
    // s51 works the parity bit out again only when A is written, so A comes after PSW.
    SetSfr(sfr::kAcc, state.Sfr(sfr::kAcc));
}

void S51Session::SetPc(std::uint16_t pc) {
    Command("pc 0x" + Hex(pc, 4));
}

void S51Session::Step(unsigned count) {
    Command("step " + std::to_string(count));
}

void S51Session::RunFromTo(std::uint16_t start, std::uint16_t stop) {
    Command("run 0x" + Hex(start, 4) + " 0x" + Hex(stop, 4));
}

// Appends 256 bytes, 128 bytes and a PC to three files. The folder must hold no older recordings,
// or Run would take those for the first states.
void S51Session::RecordState() {
    Command("dump /b iram 0 0xff >>" + File(kIram).string());
    Command("dump /b sfr 0x80 0xff >>" + File(kSfr).string());
    Command("pc >>" + File(kPc).string());
    ++m_states;
}

void S51Session::RecordXdata(std::uint16_t address, std::size_t count) {
    // The dump includes its last address: 0x100 bytes from 0x2000 end at 0x20FF. The count must be
    // at least 1.
    const auto last = static_cast<unsigned>(address + count - 1);
    Command("dump /b xram 0x" + Hex(address, 4) + " 0x" + Hex(last, 4) + " >>" +
            File(kXdata).string());
    m_xdataBytes += count;
}

S51Session::Recordings S51Session::Run() {
    {
        std::ofstream script(File(kScript));
        script << m_script << "quit\n";
    }
    const int status = RunS51(File(kScript), File(kLog));
    if (status != 0)
        throw std::runtime_error("s51 ended with status " + std::to_string(status) +
                                 "; the end of its output:" + Tail(File(kLog)));

    Recordings recordings;
    const std::vector<std::uint8_t> iram = ReadAll(File(kIram));
    const std::vector<std::uint8_t> sfrs = ReadAll(File(kSfr));
    const std::vector<std::uint16_t> pcs = ReadPcs(File(kPc));
    for (std::size_t i = 0; i < m_states; ++i) {
        // State i needs the files to reach its end: for i = 2 that is 768 bytes of RAM, 384 of
        // registers and three PCs. A run that broke off is thus reported with the number of whole
        // states.
        if (iram.size() < (i + 1) * 256 || sfrs.size() < (i + 1) * 128 || pcs.size() <= i)
            throw std::runtime_error("s51 recorded " + std::to_string(i) + " of " +
                                     std::to_string(m_states) +
                                     " states; the end of its output:" + Tail(File(kLog)));
        MachineState state;
        state.pc = pcs[i];
        std::copy_n(iram.begin() + static_cast<std::ptrdiff_t>(i * 256), 256, state.iram.begin());
        std::copy_n(sfrs.begin() + static_cast<std::ptrdiff_t>(i * 128), 128, state.sfr.begin());
        recordings.states.push_back(state);
    }
    recordings.xdata = ReadAll(File(kXdata));
    if (recordings.xdata.size() != m_xdataBytes)
        throw std::runtime_error("s51 recorded " + std::to_string(recordings.xdata.size()) +
                                 " of " + std::to_string(m_xdataBytes) +
                                 " external bytes; the end of its output:" + Tail(File(kLog)));
    return recordings;
}

}  // namespace velmor8::sim::testing
