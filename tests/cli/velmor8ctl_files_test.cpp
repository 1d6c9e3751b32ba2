// velmor8ctl given whatever a user names as a file: each is looked at and opened once, before
// the board is touched, so that a file that cannot be used changes nothing there and a FIFO,
// a pipe or a device never leaves the tool waiting for good.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <thread>

#include "persist/config_file.h"
#include "tests/cli/capture_checks.h"
#include "tests/cli/tool_runs.h"
#include "tests/sim/wav_reading.h"
#include "tests/stream/test_wav_files.h"

namespace velmor8::testing {
namespace {

// A FIFO that a thread fills with these bytes once the tool opens it, as
// "cat a.wav > f.wav &" does.
class FilledFifo {
public:
    FilledFifo(const std::string& path, std::string bytes) : m_path(path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        m_writer = std::thread([this, bytes = std::move(bytes)] {
            const int fd = open(m_path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t count = write(fd, bytes.data() + at, bytes.size() - at);
                if (count <= 0)
                    break;
                at += static_cast<std::size_t>(count);
            }
            close(fd);
        });
    }
    // A tool that never opened the FIFO leaves the writer waiting: a reader of our own lets
    // it go.
    ~FilledFifo() {
        const int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            close(fd);
    }

private:
    std::string m_path;
    std::thread m_writer;
};

// A socket bound at the path, as a program that serves one would leave it.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : m_fd(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~BoundSocket() { close(m_fd); }

private:
    int m_fd;
};

TEST(Velmor8ctlFiles, WhenNoFileCanPlayNothingReachesTheBoard) {
    TestFolder files;
    const struct {
        std::string path;
        std::string message;  // after "cannot play PATH: "
    } cases[] = {
        {files.File("missing.wav"), "No such file or directory"},
        {files.Bytes("empty.wav", ""), "the file is empty"},
        {files.Bytes("text.wav", "not a sound at all, only words\n"),
         "libsndfile: Format not recognised"},
        {files.Wav("silent.wav", SampleFormat::Pcm16, 44100, 2, 0), "it holds no audio frames"},
        {files.Wav("UPPER.MP3", SampleFormat::Pcm16, 44100, 2, 100),
         "it has not been converted to a WAV file; convert it first"},
        {files.Wav("notes.txt", SampleFormat::Pcm16, 44100, 2, 100),
         "its name does not end in .wav; velmor8ctl plays WAV files"},
        {files.File("folder.wav"), "it is a directory"},
        {files.File("socket.wav"), "it is a socket, not a file"},
    };
    std::filesystem::create_directory(files.File("folder.wav"));
    const BoundSocket socket(files.File("socket.wav"));
    // A rate the board has no clock for is told with the rates it has.
    const std::string slow = files.Wav("slow.wav", SampleFormat::Pcm16, 11025, 1, 100);

    std::vector<std::string> every;
    for (const auto& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(Demo("vmd-a", folder, {"play", c.path}));
        const std::string message = "cannot play " + c.path + ": " + c.message;
        EXPECT_EQ(run.status, 1) << c.path << run.err;
        EXPECT_NE(run.err.find("velmor8ctl: " + message), std::string::npos) << run.err;
        const QJsonObject file = run.Document()["files"][0].toObject();
        EXPECT_FALSE(file["played"].toBool());
        EXPECT_TRUE(file["reason"].toString().startsWith(QString::fromStdString(message)))
            << file["reason"].toString().toStdString();
        EXPECT_TRUE(
            Messages(run).contains("none of the files can play; nothing was sent to the board"));
        // Not even the connection's probe.
        EXPECT_TRUE(folder.CommandsSent().empty()) << c.path;
        every.push_back(c.path);
    }
    every.push_back(slow);
    ToolFolder folder;
    const ToolRun run = folder.Run(Demo("vmd-a", folder, [&] {
        std::vector<std::string> command{"play"};
        command.insert(command.end(), every.begin(), every.end());
        return command;
    }()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Messages(run).size(), static_cast<int>(every.size()) + 1) << run.err;
    EXPECT_NE(run.err.find("\"slow.wav\" is sampled at 11025 Hz, which the board cannot play. It "
                           "was skipped. The board plays 44100"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(folder.CommandsSent().empty());
}

TEST(Velmor8ctlFiles, AFileIsReadOnceWhateverItsLetterCaseOrKindAndACutOneIsToldOf) {
    constexpr std::int64_t kFrames = 6000;
    constexpr std::int64_t kCutTo = 2500;
    const struct {
        std::string name;
        bool fifo;
        bool cut;
    } cases[] = {
        {"UPPER.WAV", false, false},
        {"fifo.wav", true, false},
        {"cut.Wav", false, true},
        {"cut-fifo.wav", true, true},
    };
    TestFolder files;
    const std::string whole =
        ReadWhole(files.Wav("whole.wav", SampleFormat::Pcm16, 48000, 2, kFrames));
    // libsndfile writes the data last: cutting its end off takes whole frames away.
    const std::string cut = whole.substr(0, whole.size() - (kFrames - kCutTo) * 4);
    for (const auto& c : cases) {
        const std::string path = files.File(c.name);
        const std::string& bytes = c.cut ? cut : whole;
        std::unique_ptr<FilledFifo> fifo;
        if (c.fifo)
            fifo = std::make_unique<FilledFifo>(path, bytes);
        else
            files.Bytes(c.name, bytes);
        ToolFolder folder;
        const ToolRun run = folder.Run(
            {"--simulate", "--json", "--capture=" + folder.Path().string(), "play", path});
        fifo.reset();
        ASSERT_FALSE(run.hung) << c.name;
        EXPECT_EQ(run.status, 0) << c.name << run.err;
        const std::int64_t played = c.cut ? kCutTo : kFrames;
        const QJsonObject file = run.Document()["files"][0].toObject();
        EXPECT_TRUE(file["played"].toBool()) << c.name;
        EXPECT_EQ(file["frames"].toInteger(), played) << c.name;
        EXPECT_EQ(file["frames_promised"].toInteger(), kFrames) << c.name;
        const std::string warning = path + " ends early: " + std::to_string(kCutTo) + " of the " +
                                    std::to_string(kFrames) + " frames its header promises played";
        EXPECT_EQ(Messages(run).join("\n").contains(QString::fromStdString(warning)), c.cut)
            << c.name << run.err;
        // What was there played, bit for bit, and nothing after it but the closing silence.
        const sim::testing::WavContents capture = sim::testing::ReadWav(folder / "stream-001.wav");
        const auto expected = [&](std::size_t f) {
            sim::Frame frame{};
            if (static_cast<std::int64_t>(f) >= played)
                return sim::Frame{1};
            for (int k = 0; k < 8; ++k)
                frame[static_cast<std::size_t>(k)] =
                    TestSample(SampleFormat::Pcm16, static_cast<std::int64_t>(f), k % 2);
            return frame;
        };
        EXPECT_EQ(MatchedUpToSilence(capture.frames, expected), static_cast<std::size_t>(played))
            << c.name;
    }
}

TEST(Velmor8ctlFiles, SettingsGoThroughStandardStreamsFifosAndDevicesWithoutAHang) {
    const struct {
        std::string script;
        bool writesRecord;  // out.cfg holds a fresh board's settings afterwards
    } cases[] = {
        {"velmor8ctl --simulate save /dev/stdout | cat > out.cfg", true},
        {"velmor8ctl --simulate save - > out.cfg", true},
        {"mkfifo f; cat f > out.cfg & velmor8ctl --simulate save f; wait", true},
        {"velmor8ctl --simulate save /dev/null", false},
        {"velmor8ctl --simulate load - < setup.cfg | grep -x 'loaded standard input'", false},
        {"cat setup.cfg | velmor8ctl --simulate load -", false},
        {"mkfifo g; cat setup.cfg > g & velmor8ctl --simulate load g; wait", false},
        {"velmor8ctl --simulate save - | velmor8ctl --simulate load -", false},
    };
    persist::ConfigRecord setup;
    setup.TrimPosition.fill(128);
    setup.Registers = {0xE8, 0x04, 0x1F, 0x9D, 0x23, 0x0F, 0x03, 0x50, 0x78};
    for (const auto& c : cases) {
        ToolFolder folder;
        ASSERT_TRUE(persist::WriteSettingsFile(folder / "setup.cfg", setup));
        const ToolRun run = folder.RunScript("set -o pipefail\n" + c.script);
        ASSERT_FALSE(run.hung) << c.script;
        EXPECT_EQ(run.status, 0) << c.script << run.err;
        if (!c.writesRecord)
            continue;
        // A fresh board's eight equal trims at the top are saved locked.
        persist::ConfigRecord fresh;
        fresh.LockAllState = true;
        fresh.GroupLock.fill(true);
        const persist::SettingsFile saved = persist::ReadSettingsFile(folder / "out.cfg");
        EXPECT_EQ(saved.verdict, persist::SettingsFile::Verdict::Read) << c.script << saved.reason;
        EXPECT_EQ(saved.record, fresh) << c.script;
    }
}

TEST(Velmor8ctlFiles, DashDashEndsTheOptionsAndTheDemoFilesTakeTheirNameAfterABlank) {
    TestFolder files;
    const std::string song = files.Wav("song.wav", SampleFormat::Pcm16, 44100, 2, 1000);
    ToolFolder folder;
    std::filesystem::copy_file(song, folder / "--odd.wav");
    const ToolRun play = folder.Run(
        {"--simulate", "--trace", folder.Trace().string(), "--json", "play", "--", "--odd.wav"});
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_TRUE(play.Document()["files"][0]["played"].toBool());
    EXPECT_FALSE(folder.DacWrites().empty());

    const ToolRun save = folder.Run({"--simulate", "save", "--", "-x.cfg"});
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_EQ(persist::ReadSettingsFile(folder / "-x.cfg").verdict,
              persist::SettingsFile::Verdict::Read);
    // Before the command, too: "--json" after "--" is the command.
    const ToolRun command = folder.Run({"--simulate", "--", "show", "--json"});
    EXPECT_EQ(command.status, 2);
    EXPECT_NE(command.err.find("show takes no arguments"), std::string::npos) << command.err;
}

}  // namespace
}  // namespace velmor8::testing
