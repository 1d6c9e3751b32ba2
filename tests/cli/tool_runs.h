// velmor8ctl run as a script runs it: the real binary in a folder of its own (alone, or in a
// bash script of its own process group), its standard input given, its exit status or the
// signal that ended it, standard output and standard error taken, and what the demo mode
// recorded read back: the JSON document, and from the trace every packet the DAC was sent.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/scratch_directory.h"

extern char** environ;

namespace velmor8::testing {

using Bytes = std::vector<std::uint8_t>;

struct ToolRun {
    int status = -1;    // as a shell reports it: 128 + N for a process that signal N ended
    int signal = 0;     // the signal that ended it, or 0
    bool hung = false;  // it had not ended in time and was killed
    std::string out;
    std::string err;

    // Standard output as the JSON document it must be with --json.
    QJsonObject Document() const {
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        return document.object();
    }
    // The "board" report's registers as values, register 0 first.
    std::vector<int> Registers() const {
        std::vector<int> values;
        for (const QJsonValue& reg : Document()["board"].toObject()["registers"].toArray())
            values.push_back(reg.toObject()["value"].toInt());
        return values;
    }
};

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A folder for one test: the runs' files, the trace, the captures.
class ToolFolder {
public:
    const std::filesystem::path& Path() const { return m_scratch.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return Path() / name; }
    std::filesystem::path Trace() const { return Path() / "trace.jsonl"; }
    // The arguments of a command in demo mode on these boards ("vmd-a", or a bench such as
    // "vmd-a,vmd-b"), with the JSON document and the trace.
    std::vector<std::string> Demo(const std::string& boards,
                                  const std::vector<std::string>& command) const {
        std::vector<std::string> arguments{"--simulate=" + boards, "--json",
                                           "--trace=" + Trace().string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return arguments;
    }

    // Runs velmor8ctl with these arguments in the folder; the demo switches are the test's.
    ToolRun Run(const std::vector<std::string>& arguments, const std::string& input = "") const {
        return Finish(Start(arguments, input));
    }

    // The same in two steps, for a test that does something while the tool runs (sends it a
    // signal); Finish waits for its end.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& input = "") const {
        std::vector<std::string> words{VELMOR8CTL};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return Spawn(words, input, false);
    }
    // A bash script in the folder, in a process group of its own (the group's id is the
    // pid returned), in which velmor8ctl runs the tool under test.
    pid_t StartScript(const std::string& script, const std::string& input = "") const {
        return Spawn({"/bin/bash", "-c", "velmor8ctl() { \"$0\" \"$@\"; }\n" + script, VELMOR8CTL},
                     input, true);
    }
    ToolRun RunScript(const std::string& script, const std::string& input = "") const {
        return Finish(StartScript(script, input));
    }
    // Waits for the end, for at most this long: one that has not ended by then hangs, and is
    // killed (with its process group, for a script).
    ToolRun Finish(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) const {
        ToolRun run;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        pid_t ended = 0;
        while (pid > 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                run.hung = true;
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                ended = waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (ended == pid) {
            run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + run.signal;
        }
        run.out = ReadWhole(Path() / "stdout");
        run.err = ReadWhole(Path() / "stderr");
        return run;
    }
    // Waits until the file is there (the board plays once the capture's first file is), for at
    // most half a minute; false when it never came.
    bool AwaitFile(const std::filesystem::path& file) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Every packet the host sent on the board's command endpoint, from the trace.
    std::vector<Bytes> CommandsSent() const {
        std::vector<Bytes> packets;
        std::ifstream file(Trace());
        for (std::string line; std::getline(file, line);) {
            const QJsonObject entry =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (entry["endpoint"].toString() != "0x01" || entry["direction"].toString() != "out")
                continue;
            const QByteArray bytes = QByteArray::fromHex(entry["bytes"].toString().toLatin1());
            packets.emplace_back(bytes.begin(), bytes.end());
        }
        return packets;
    }
    // Of those, the packets that write DAC registers.
    std::vector<Bytes> DacWrites() const {
        std::vector<Bytes> writes;
        for (const Bytes& packet : CommandsSent()) {
            if (packet.size() >= 4 && packet[1] == 0x90 && packet[0] == packet.size())
                writes.push_back(packet);
        }
        return writes;
    }

    // The EEPROM behind the bridge as the trace's EEPROM writes leave it, from one that held
    // nothing: the data of every vendor request 0xA9 to the device, at its wValue address.
    Bytes EepromWritten() const {
        Bytes eeprom;
        std::ifstream file(Trace());
        for (std::string line; std::getline(file, line);) {
            const QJsonObject entry =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            const QByteArray setup = QByteArray::fromHex(entry["setup"].toString().toLatin1());
            if (entry["direction"].toString() != "out" || setup.size() != 8 ||
                static_cast<std::uint8_t>(setup[1]) != 0xA9)
                continue;
            const std::size_t address =
                static_cast<std::uint8_t>(setup[2]) | static_cast<std::uint8_t>(setup[3]) << 8;
            const QByteArray bytes = QByteArray::fromHex(entry["bytes"].toString().toLatin1());
            if (eeprom.size() < address + static_cast<std::size_t>(bytes.size()))
                eeprom.resize(address + static_cast<std::size_t>(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), eeprom.begin() + static_cast<long>(address));
        }
        return eeprom;
    }

private:
    // With the termination signals at their defaults and none blocked, whatever the test runner
    // was started with, as a terminal's shell starts its commands.
    pid_t Spawn(std::vector<std::string> words, const std::string& input, bool ownGroup) const {
        const std::filesystem::path in = Path() / "stdin", out = Path() / "stdout",
                                    err = Path() / "stderr";
        std::ofstream(in, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addchdir_np(&actions, Path().c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&defaults, signalNumber);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (ownGroup) {
            flags |= POSIX_SPAWN_SETPGROUP;
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        posix_spawnattr_setflags(&attributes, flags);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    sim::testing::ScratchDirectory m_scratch;
};

inline const Bytes kProbe{0x06, 0x90, 0x09, 0xAA, 0x10, 0x55};

// What a freshly powered board of this kind receives as the tool connects, whatever the
// command: the chip probe (five of them for the DAC that answers only the fifth) and the
// write that puts registers 9 (and 16) back as they were.
inline std::vector<Bytes> ConnectWrites(const std::string& board) {
    if (board == "vmd-b")
        return {kProbe, {0x06, 0x90, 0x09, 0x00, 0x10, 0x00}};
    std::vector<Bytes> writes(board == "detecting" ? 5 : 1, kProbe);
    writes.push_back({0x04, 0x90, 0x09, 0x00});
    return writes;
}

// The command in demo mode on this board, with the JSON document and the trace in the folder.
inline std::vector<std::string> Demo(const std::string& board, const ToolFolder& folder,
                                     std::vector<std::string> command) {
    std::vector<std::string> arguments{"--simulate=" + board, "--json",
                                       "--trace=" + folder.Trace().string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

inline std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += word + " ";
    return text;
}

inline QStringList Messages(const ToolRun& run) {
    QStringList messages;
    for (const QJsonValue& message : run.Document()["messages"].toArray())
        messages.push_back(message.toString());
    return messages;
}

}  // namespace velmor8::testing
