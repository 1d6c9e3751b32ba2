// velmor8ctl run as a script runs it: the real binary in a folder of its own, its standard
// input given, its exit status, standard output and standard error taken, and what the
// demo mode recorded read back: the JSON document, and from the trace every packet the DAC
// was sent.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/scratch_directory.h"

extern char** environ;

namespace velmor8::testing {

using Bytes = std::vector<std::uint8_t>;

struct ToolRun {
    int status = -1;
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
        std::vector<std::string> words{VELMOR8CTL};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, VELMOR8CTL, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    ToolRun Finish(pid_t pid) const {
        ToolRun run;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadWhole(Path() / "stdout");
        run.err = ReadWhole(Path() / "stderr");
        return run;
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
    sim::testing::ScratchDirectory m_scratch;
};

}  // namespace velmor8::testing
