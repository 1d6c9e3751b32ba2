// velmor8ctl as a user's script runs it, in demo mode: what the emulated DAC was sent and
// holds afterwards (read from the trace and from the JSON document's "board", which the
// tool reads back from the board), and what the board played (the capture files).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "cli/command_line.h"
#include "core/register_map.h"
#include "persist/config_file.h"
#include "sim/stream_decoder.h"
#include "stream/stream_format.h"
#include "stream/tone_feeder.h"
#include "stream/tone_table.h"
#include "tests/cli/capture_checks.h"
#include "tests/cli/tool_runs.h"
#include "tests/sim/wav_reading.h"
#include "tests/stream/test_wav_files.h"

namespace velmor8::testing {
namespace {

// The document's "changed": address, before and after of each register a stream changed.
std::vector<std::vector<int>> Changes(const ToolRun& run) {
    std::vector<std::vector<int>> changes;
    for (const QJsonValue& change : run.Document()["changed"].toArray()) {
        const QJsonObject entry = change.toObject();
        EXPECT_EQ(entry["name"].toString().toStdString(),
                  core::kRegisterNames[static_cast<std::size_t>(entry["address"].toInt())]);
        changes.push_back(
            {entry["address"].toInt(), entry["before"].toInt(), entry["after"].toInt()});
    }
    return changes;
}

// The registers of a fresh board with these set, as its report lists them.
std::vector<int> FreshWith(const std::string& board, std::vector<std::pair<int, int>> values) {
    std::vector<int> registers(board == "vmd-b" ? 17 : 16, 0);
    for (const auto& [reg, value] : values)
        registers[static_cast<std::size_t>(reg)] = value;
    return registers;
}

TEST(Velmor8ctl, ShowReportsEveryRegisterByTheMapWithTheWindowsTextsAndWritesNothing) {
    for (const std::string board : {"vmd-a", "vmd-b", "detecting"}) {
        ToolFolder folder;
        const ToolRun run = folder.Run(Demo(board, folder, {"show"}));
        ASSERT_EQ(run.status, 0) << board << run.err;
        const QJsonObject document = run.Document();
        EXPECT_EQ(document["command"].toString(), "show");
        EXPECT_EQ(document["exit_status"].toInt(), 0);
        const QJsonObject report = document["board"].toObject();
        EXPECT_EQ(report["chip"].toString(), board == "vmd-b" ? "VMD-B" : "VMD-A");
        EXPECT_EQ(report["channel_offsets"].toArray().size(), 8);
        EXPECT_FALSE(report["muted"].toBool());
        const QJsonArray registers = report["registers"].toArray();
        ASSERT_EQ(registers.size(), board == "vmd-b" ? 17 : 16) << board;
        for (int reg = 0; reg < registers.size(); ++reg) {
            const QJsonObject entry = registers[reg].toObject();
            EXPECT_EQ(entry["address"].toInt(), reg);
            EXPECT_EQ(entry["name"].toString().toStdString(), core::kRegisterNames[reg]);
            EXPECT_EQ(entry["hex"].toString(), "0x00");
            EXPECT_EQ(entry["text"].toString(), reg < 8 ? "-0.0dB" : "");
            std::vector<std::string> fields;
            for (const QJsonValue& field : entry["fields"].toArray())
                fields.push_back(field.toObject()["name"].toString().toStdString());
            std::vector<std::string> mapped;
            for (const core::FieldInfo& info : core::kRegisterMap) {
                if (info.reg == reg)
                    mapped.emplace_back(info.name);
            }
            EXPECT_EQ(fields, mapped) << reg;
        }
        // The window's texts for an all-zero image, a few from each kind of line.
        const auto text = [&](int reg, int field) {
            return registers[reg]["fields"][field]["text"].toString().toStdString();
        };
        EXPECT_EQ(text(8, 0), "Using DSD or I2S Input");
        EXPECT_EQ(text(8, 1), "Automute Threshold @ 0dB");
        EXPECT_EQ(text(9, 0), "Automute Time is Infinite");
        EXPECT_EQ(text(10, 0), "24bit");
        EXPECT_EQ(text(10, 2), "Using Non-Overlapping Driver");
        EXPECT_TRUE(registers[10]["fields"][5]["text"].isNull());  // MuteAll has no line
        EXPECT_EQ(text(11, 1), "No DPLL Bandwidth");
        EXPECT_EQ(text(12, 3), "No Notch");
        EXPECT_EQ(folder.DacWrites(), ConnectWrites(board)) << board;
    }
}

TEST(Velmor8ctl, SetMuteVolumeAndPresetsReachTheDacAndChangeNothingElse) {
    struct Case {
        std::string board;
        std::vector<std::string> command;
        Bytes packet;  // the command's own, after the connection's
        std::vector<std::pair<int, int>> holds;
    };
    const std::vector<Case> cases{
        {"vmd-a", {"set", "SerialBits=2", "muteall=1"}, {0x04, 0x90, 10, 0x81}, {{10, 0x81}}},
        // A whole register first, then fields of it over it, in the order given.
        {"vmd-b",
         {"set", "R16=0x78", "ProgStrap=3", "rampTIME=5"},
         {0x04, 0x90, 16, 0x3D},
         {{16, 0x3D}}},
        {"vmd-a",
         {"set", "r10=0xff", "SerialBits=0", "Volume3=40", "AutomuteTime=4"},
         {0x08, 0x90, 2, 40, 9, 4, 10, 0x3F},
         {{2, 40}, {9, 4}, {10, 0x3F}}},
        {"vmd-a", {"mute", "on"}, {0x04, 0x90, 10, 0x01}, {{10, 0x01}}},
        {"vmd-a", {"volume", "3", "-0.5dB"}, {0x04, 0x90, 2, 1}, {{2, 1}}},
        {"vmd-b", {"volume", "8", "-127.5"}, {0x04, 0x90, 7, 0xFF}, {{7, 0xFF}}},
        {"vmd-a",
         {"volume", "all", "-10"},
         {0x12, 0x90, 0, 20, 1, 20, 2, 20, 3, 20, 4, 20, 5, 20, 6, 20, 7, 20},
         {{0, 20}, {1, 20}, {2, 20}, {3, 20}, {4, 20}, {5, 20}, {6, 20}, {7, 20}}},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(Demo(c.board, folder, c.command));
        EXPECT_EQ(run.status, 0) << Join(c.command) << run.err;
        std::vector<Bytes> writes = ConnectWrites(c.board);
        writes.push_back(c.packet);
        EXPECT_EQ(folder.DacWrites(), writes) << Join(c.command);
        EXPECT_EQ(run.Registers(), FreshWith(c.board, c.holds)) << Join(c.command);
    }
}

TEST(Velmor8ctl, PresetsSendTheWindowsWholeBlock) {
    struct Case {
        std::string board;
        std::string preset;
        std::vector<int> modeToEnd;  // registers 10 on
    };
    const Case cases[] = {
        {"vmd-b", "default", {0x06, 0x05, 0x00, 0x00, 0x01, 0x00, 0x78}},
        {"vmd-b", "dsd", {0x06, 0x05, 0x00, 0x00, 0x01, 0x00, 0xF8}},
        {"vmd-a", "default-2ch", {0x0E, 0x95, 0x20, 0x33, 0xF3, 0x00}},
        {"vmd-a", "DSD", {0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00}},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(Demo(c.board, folder, {"preset", c.preset}));
        EXPECT_EQ(run.status, 0) << c.preset << run.err;
        // Every trim at the bottom, then the automute registers and the preset's column.
        std::vector<int> expected(8, 0xFF);
        expected.insert(expected.end(), {0x68, 0x04});
        expected.insert(expected.end(), c.modeToEnd.begin(), c.modeToEnd.end());
        Bytes block{static_cast<std::uint8_t>(2 + 2 * expected.size()), 0x90};
        for (std::size_t reg = 0; reg < expected.size(); ++reg) {
            block.push_back(static_cast<std::uint8_t>(reg));
            block.push_back(static_cast<std::uint8_t>(expected[reg]));
        }
        std::vector<Bytes> writes = ConnectWrites(c.board);
        writes.push_back(block);
        EXPECT_EQ(folder.DacWrites(), writes) << c.preset;
        EXPECT_EQ(run.Registers(), expected) << c.preset;
    }
}

TEST(Velmor8ctl, BadInputIsToldAndLeavesTheBoardAsItWas) {
    ToolFolder files;
    std::ofstream(files / "other.txt") << "no settings";
    std::ofstream(files / "short.cfg", std::ios::binary) << std::string(35, '\0');
    std::ofstream(files / "wrong.iic", std::ios::binary) << std::string(16, '\xC0');
    std::ofstream(files / "big.iic", std::ios::binary) << '\xC2' << std::string(16384, '\0');
    std::ofstream(files / "empty.cfg").close();
    std::filesystem::create_symlink("other.txt", files / "to-notes.cfg");
    std::filesystem::create_symlink("empty.cfg", files / "to-empty.cfg");
    std::filesystem::create_symlink("missing-target.cfg", files / "dangling.cfg");
    const auto file = [&](const char* name) { return (files / name).string(); };
    struct Case {
        std::string board;
        std::vector<std::string> command;
        int status;
        std::string message;  // a part of what the user is told
    };
    const std::vector<Case> cases{
        {"vmd-a", {"set", "Loudness=1"}, 2, "unknown field or register \"Loudness\""},
        {"vmd-a", {"set", "SerialBits=4"}, 2, "SerialBits takes 0 to 3, not 4"},
        {"vmd-a", {"set", "R10=256"}, 2, "register 10 takes 0 to 255, not 256"},
        {"vmd-a", {"set", "R17=1"}, 2, "unknown field or register \"R17\""},
        {"vmd-a", {"set", "R10=1e"}, 2, "\"1e\" is not a number"},
        {"vmd-a", {"set", "R10=99999999999"}, 2, "\"99999999999\" is not a number"},
        {"vmd-a", {"set", "SerialBits"}, 2, "\"SerialBits\" is not FIELD=VALUE"},
        {"vmd-a", {"set"}, 2, "set needs at least one FIELD=VALUE"},
        {"vmd-a",
         {"set", "SerialBits=1", "RampTime=1"},
         2,
         "RampTime=1: RampTime is a field of VolumeConfig (register 16), which exists only on "
         "a VMD-B; this board has a VMD-A"},
        {"vmd-a", {"set", "R16=1"}, 2, "VolumeConfig (register 16) exists only on a VMD-B"},
        {"vmd-a", {"set", "--loud"}, 2, "unknown option \"--loud\""},
        {"vmd-a", {"volume", "9", "-10"}, 2, "\"9\" is no channel"},
        {"vmd-a", {"volume", "1", "-10.25"}, 2, "not on the volume scale"},
        {"vmd-a", {"volume", "1", "3"}, 2, "not on the volume scale"},
        {"vmd-a", {"volume", "1", "loud"}, 2, "is not a number of dB"},
        {"vmd-a",
         {"volume", "all", "-75"},
         2,
         "-75.0dB is no step of channel 1's slider, whose steps grow coarser toward the "
         "bottom; the nearest it gives are -70.0dB and -80.0dB. To write -75.0dB to the "
         "register anyway: velmor8ctl set Volume1=150 Volume2=150 Volume3=150 Volume4=150 "
         "Volume5=150 Volume6=150 Volume7=150 Volume8=150"},
        {"vmd-a",
         {"volume", "2", "-65.5"},
         2,
         "the nearest it gives are -64.0dB and -70.0dB. To write -65.5dB to the register "
         "anyway: velmor8ctl set Volume2=131"},
        {"vmd-a", {"mute", "maybe"}, 2, "mute takes on or off"},
        {"vmd-a", {"preset", "loud"}, 2, "preset takes default, default-2ch or dsd"},
        {"vmd-a", {"tone", "--hz", "12a"}, 2, "Wrong frequency format."},
        {"vmd-a", {"tone", "--hz", "48001"}, 2, "between 20 Hz and half the rate, 48000 Hz"},
        {"vmd-a",
         {"tone", "--rate", "22050"},
         2,
         "the tone plays at 44100, 48000, 88200, 96000, 176400 and 192000 Hz"},
        {"vmd-a", {"tone", "--bits", "18"}, 2, "16, 20 or 24"},
        {"vmd-a", {"tone", "--align", "DSD"}, 2, "I2S, LJ or RJ"},
        {"vmd-a", {"tone", "--channels", "FL,LFE"}, 2, "comma separated"},
        {"vmd-a", {"tone", "--seconds", "0"}, 2, "above 0"},
        {"vmd-a", {"tone", "--loud"}, 2, "unknown option \"--loud\""},
        {"vmd-a", {"play"}, 2, "play needs at least one file"},
        {"vmd-a", {"play", ""}, 2, "not an empty one"},
        {"vmd-a",
         {"load", file("missing.cfg")},
         1,
         "cannot load " + file("missing.cfg") +
             ": No such file or directory; name a file that "
             "the Velmor8 window or velmor8ctl save wrote"},
        {"vmd-a", {"load", file("other.txt")}, 1, "it is not a Velmor8 settings file"},
        {"vmd-a", {"load", file("short.cfg")}, 1, "exactly 36 bytes long"},
        {"vmd-a", {"load", files.Path().string()}, 1, ": it is a directory"},
        {"vmd-a", {"load", ""}, 2, "load takes one settings file, or - for standard input"},
        {"vmd-a",
         {"save", file("other.txt")},
         1,
         "it is there and is not a Velmor8 settings file (a settings file is exactly 36 bytes "
         "long), so it stays as it is; name another file"},
        {"vmd-a", {"save", files.Path().string()}, 1, ": it is a directory"},
        // A link is written through only to a settings file: not to another file of the
        // user's, nor to nothing.
        {"vmd-a",
         {"save", file("to-notes.cfg")},
         1,
         "it is there and is not a Velmor8 settings file (a settings file is exactly 36 bytes "
         "long), so it stays as it is; name another file"},
        {"vmd-a", {"save", file("to-empty.cfg")}, 1, "is not a Velmor8 settings file"},
        {"vmd-a",
         {"save", file("dangling.cfg")},
         1,
         "cannot save to " + file("dangling.cfg") + ": it is a symbolic link to nothing"},
        {"vmd-a",
         {"save", file("missing/setup.cfg")},
         1,
         "cannot save to " + file("missing/setup.cfg") + ": its folder " + file("missing") +
             ": No such file or directory"},
        {"vmd-a", {"save", ""}, 2, "save takes one settings file, or - for standard output"},
        {"vmd-a", {"save", "-"}, 2, "with --json standard output holds the JSON document"},
        {"vmd-a",
         {"firmware", file("missing.iic"), "--yes"},
         1,
         "cannot use " + file("missing.iic") +
             ": No such file or directory; name the board's firmware file (.iic)"},
        {"vmd-a", {"firmware", files.Path().string(), "--yes"}, 1, ": it is a directory"},
        {"vmd-a", {"firmware", "/dev/null", "--yes"}, 1, "it is a device, not a file"},
        {"vmd-a", {"firmware", file("wrong.iic"), "--yes"}, 1, "The file format is wrong."},
        {"vmd-a", {"firmware", file("big.iic"), "--yes"}, 1, "The file is too big"},
        {"vmd-a", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {"none", {"show"}, 3, "no Velmor8 board is attached"},
        {"blank",
         {"volume", "all", "-10"},
         3,
         "a blank bridge is attached (04B4:8613, no firmware in its EEPROM), not a running "
         "Velmor8 board: velmor8ctl firmware FILE programs it"},
        {"vmd-a", {"help", "frobnicate"}, 2, "unknown command \"frobnicate\""},
        {"old-firmware", {"set", "MuteAll=1"}, 3, "runs old firmware"},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(Demo(c.board, folder, c.command));
        EXPECT_EQ(run.status, c.status) << Join(c.command) << run.err;
        EXPECT_EQ(run.Document()["exit_status"].toInt(), c.status) << Join(c.command);
        EXPECT_TRUE(Messages(run).join("\n").contains(QString::fromStdString(c.message)))
            << Join(c.command) << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << Join(c.command);
        // One line a message, however the text came (some are the window's, with line breaks).
        for (const QString& message : Messages(run))
            EXPECT_FALSE(message.contains('\n'))
                << Join(c.command) << ": " << message.toStdString();
        // A wrong command line adds the short usage.
        const std::string usage = cli::ShortUsageText();
        const long usageLines = std::count(usage.begin(), usage.end(), '\n');
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  Messages(run).size() + (c.status == 2 ? usageLines : 0))
            << Join(c.command) << ": " << run.err;
        // At most the connection's probe and its undoing reached the DAC.
        const std::vector<Bytes> writes = folder.DacWrites();
        if (!writes.empty()) {
            EXPECT_EQ(writes, ConnectWrites(c.board)) << Join(c.command);
        }
    }
    EXPECT_EQ(ReadWhole(files / "other.txt"), "no settings");
    EXPECT_TRUE(std::filesystem::is_symlink(files / "to-notes.cfg"));
    EXPECT_EQ(std::filesystem::file_size(files / "empty.cfg"), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(files / "dangling.cfg"));
    EXPECT_FALSE(std::filesystem::exists(files / "missing-target.cfg"));
}

TEST(Velmor8ctl, ATonePlaysBitExactOnTheAskedChannelsForExactlyItsTimeAndEndsInSilence) {
    struct Case {
        std::string rate;
        int hertz;
        std::string align;
        int mode;
        int bits;
        int serialBits;  // the field's value for the bits
        std::string channels;
        std::uint8_t set;  // bit k: channel k + 1 sounds
    };
    const Case cases[] = {
        {"96k", 997, "LJ", stream::kToneLeftJustified, 24, 0, "FL,FR", 0b00001100},
        // Two table entries per frame; the capture holds the second of each pair.
        {"48000", 1000, "RJ", stream::kToneRightJustified, 16, 2, "all", 0xFF},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(
            {"--simulate", "--json", "--capture=" + folder.Path().string(), "tone", "--hz",
             std::to_string(c.hertz), "--rate", c.rate, "--align", c.align, "--bits",
             std::to_string(c.bits), "--channels", c.channels, "--seconds", "0.4"});
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonObject document = run.Document();
        const int rate = document["rate"].toInt();
        EXPECT_EQ(document["hz"].toInt(), c.hertz);
        // The word length and format went to the board with the tone, and stay.
        const std::vector<int> registers = run.Registers();
        EXPECT_EQ(registers[10] >> 6, c.serialBits);
        EXPECT_EQ(registers[10] >> 4 & 3, c.mode);
        EXPECT_EQ(registers[11] >> 2 & 7, 7);  // the DPLL's widest bandwidth
        // And the document says so, register by register.
        EXPECT_EQ(Changes(run), (std::vector<std::vector<int>>{
                                    {10, 0, c.serialBits << 6 | c.mode << 4}, {11, 0, 0x1C}}));

        auto table = std::make_unique<stream::ToneTable>();
        stream::FillToneTable(*table, rate, c.hertz);
        const std::size_t perFrame = static_cast<std::size_t>(stream::ToneEntriesPerFrame(rate));
        const auto expected = [&](std::size_t f) {
            const std::size_t entry = (perFrame * f + perFrame - 1) % table->length;
            const std::int32_t sample =
                stream::AlignToneSample(table->entries[entry], c.mode, c.bits);
            sim::Frame frame{};
            for (int k = 0; k < 8; ++k) {
                if ((c.set >> k & 1) != 0)
                    frame[static_cast<std::size_t>(k)] = sample;
            }
            return frame;
        };
        const sim::testing::WavContents capture = sim::testing::ReadWav(folder / "stream-001.wav");
        ASSERT_TRUE(capture.opened);
        EXPECT_EQ(capture.rateHz, rate);
        const std::size_t toneFrames = MatchedUpToSilence(capture.frames, expected);
        // Exactly 0.4 s of frames, and the closing silence.
        EXPECT_EQ(document["seconds"].toDouble(), 0.4);
        EXPECT_EQ(toneFrames, static_cast<std::size_t>(rate * 4 / 10)) << c.rate;
        EXPECT_GE(capture.frames.size() - toneFrames, stream::FramesPerBlock(rate)) << c.rate;
        EXPECT_FALSE(std::filesystem::exists(folder / "stream-002.wav"));
    }
}

TEST(Velmor8ctl, PlayPlaysEachFileToItsLastFrameAndSkipsWhatCannotPlay) {
    TestFolder files;
    constexpr std::int64_t kStereoFrames = 5000;
    constexpr std::int64_t kMonoFrames = 30001;  // longer than the ring, ends inside a block
    const std::string stereo =
        files.Wav("stereo.wav", SampleFormat::Pcm16, 44100, 2, kStereoFrames);
    const std::string broken = files.Bytes("broken.wav", "RIFF, but no more");
    // A rate the board has no clock for: the playlist skips it and goes on.
    const std::string odd = files.Wav("odd.wav", SampleFormat::Pcm16, 22050, 1, 1000);
    const std::string mono = files.Wav("mono.wav", SampleFormat::Pcm24, 96000, 1, kMonoFrames);
    ToolFolder folder;
    const ToolRun run = folder.Run({"--simulate", "--json", "--capture=" + folder.Path().string(),
                                    "play", stereo, broken, odd, mono});
    EXPECT_EQ(run.status, 1) << run.err;
    const QJsonArray played = run.Document()["files"].toArray();
    ASSERT_EQ(played.size(), 4);
    EXPECT_TRUE(played[0]["played"].toBool());
    EXPECT_FALSE(played[1]["played"].toBool());
    EXPECT_FALSE(played[2]["played"].toBool());
    EXPECT_TRUE(played[3]["played"].toBool());
    EXPECT_EQ(played[3]["frames"].toInt(), kMonoFrames);
    EXPECT_EQ(played[3]["frames_promised"].toInt(), kMonoFrames);
    // As "Stream Audio" leaves it: register 10 in the playlist's format, the DPLL widest.
    EXPECT_EQ(Changes(run), (std::vector<std::vector<int>>{{10, 0, 0x1E}, {11, 0, 0x1C}}));
    EXPECT_NE(run.err.find("cannot play " + broken + ": libsndfile: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\"odd.wav\" is sampled at 22050 Hz, which the board cannot play. It "
                           "was skipped. The board plays 44100"),
              std::string::npos)
        << run.err;

    struct Expected {
        const char* capture;
        int rate;
        int channels;
        std::int64_t frames;
        SampleFormat format;
    };
    for (const Expected& e :
         {Expected{"stream-001.wav", 44100, 2, kStereoFrames, SampleFormat::Pcm16},
          Expected{"stream-002.wav", 96000, 1, kMonoFrames, SampleFormat::Pcm24}}) {
        const sim::testing::WavContents capture = sim::testing::ReadWav(folder / e.capture);
        ASSERT_TRUE(capture.opened) << e.capture;
        EXPECT_EQ(capture.rateHz, e.rate);
        // The playlist's spread: mono on all eight, stereo left on the even samples.
        const auto expected = [&](std::size_t f) {
            sim::Frame frame{};
            if (static_cast<std::int64_t>(f) >= e.frames)
                return sim::Frame{1};  // past the file nothing may match
            for (int k = 0; k < 8; ++k)
                frame[static_cast<std::size_t>(k)] =
                    TestSample(e.format, static_cast<std::int64_t>(f), e.channels == 1 ? 0 : k % 2);
            return frame;
        };
        EXPECT_EQ(MatchedUpToSilence(capture.frames, expected), static_cast<std::size_t>(e.frames))
            << e.capture;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "stream-003.wav"));
}

TEST(Velmor8ctl, LoadPutsTheSettingsFilesImageOnTheBoardAndSaveWritesTheBoardsState) {
    persist::ConfigRecord record;
    record.TrimPosition = {0, 256, 0, 256, 0, 256, 0, 256};  // locked: they meet at 128
    record.Registers = {0xE8, 0x04, 0x1F, 0x9D, 0x23, 0x0F, 0x03, 0x50, 0x78};
    record.LockAllState = true;
    record.AdvancedMode = true;
    ToolFolder folder;
    ASSERT_TRUE(persist::WriteSettingsFile(folder / "setup.cfg", record));

    const ToolRun load = folder.Run(Demo("vmd-a", folder, {"load", "setup.cfg"}));
    ASSERT_EQ(load.status, 0) << load.err;
    // 20 is -10 dB, the volume of position 128; register 16 stays off a VMD-A.
    const std::vector<int> image{20,   20,   20,   20,   20,   20,   20,   20,
                                 0xE8, 0x04, 0x1F, 0x9D, 0x23, 0x0F, 0x03, 0x50};
    Bytes block{0x22, 0x90};
    for (std::size_t reg = 0; reg < image.size(); ++reg)
        block.insert(block.end(),
                     {static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(image[reg])});
    std::vector<Bytes> writes = ConnectWrites("vmd-a");
    writes.push_back(block);
    EXPECT_EQ(folder.DacWrites(), writes);
    EXPECT_EQ(load.Registers(), image);
    // The report decodes the new image with the window's texts; the mute is the file's.
    const QJsonObject report = load.Document()["board"].toObject();
    EXPECT_TRUE(report["muted"].toBool());
    const QJsonArray registers = report["registers"].toArray();
    EXPECT_EQ(registers[0]["text"].toString(), "---");
    EXPECT_EQ(registers[8]["fields"][0]["text"].toString(), "Using SPDIF Input");
    EXPECT_EQ(registers[8]["fields"][1]["text"].toString(), "Automute Threshold @ -104dB");
    EXPECT_EQ(registers[9]["fields"][0]["text"].toString(), "Automute Time 85.32ms");
    EXPECT_EQ(registers[10]["fields"][1]["text"].toString(), "LJ");
    EXPECT_EQ(registers[11]["fields"][1]["text"].toString(), "DPLL Bandwidth is Highest");
    EXPECT_EQ(registers[12]["fields"][3]["text"].toString(), "Notch MClk/8");

    // A fresh board saved over the file: its trims and registers, the file's own flags kept.
    const ToolRun save = folder.Run(Demo("vmd-b", folder, {"save", "setup.cfg"}));
    ASSERT_EQ(save.status, 0) << save.err;
    persist::ConfigRecord fresh;
    fresh.LockAllState = true;  // eight equal trims are saved locked
    fresh.GroupLock.fill(true);
    fresh.AdvancedMode = true;
    EXPECT_EQ(persist::ReadSettingsFile(folder / "setup.cfg").record, fresh);
    EXPECT_EQ(folder.DacWrites(), ConnectWrites("vmd-b"));

    // Saved through a link, the file it names is replaced where it is, read-only as it was,
    // and the link stays.
    namespace fs = std::filesystem;
    fs::create_directory(folder / "shared");
    fs::remove(folder / "setup.cfg");
    ASSERT_TRUE(persist::WriteSettingsFile(folder / "shared" / "setup.cfg", record));
    fs::permissions(folder / "shared" / "setup.cfg", fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink(fs::path("shared") / "setup.cfg", folder / "setup.cfg");
    const ToolRun through = folder.Run(Demo("vmd-b", folder, {"save", "setup.cfg"}));
    ASSERT_EQ(through.status, 0) << through.err;
    EXPECT_TRUE(fs::is_symlink(folder / "setup.cfg"));
    EXPECT_EQ(fs::status(folder / "shared" / "setup.cfg").permissions(),
              fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "shared"), fs::directory_iterator()),
              1);
    EXPECT_EQ(persist::ReadSettingsFile(folder / "shared" / "setup.cfg").record, fresh);
}

TEST(Velmor8ctl, FirmwareProgramsEveryBridgeOfOursAfterTheQuestion) {
    const std::filesystem::path image = VELMOR8_DEMO_FIRMWARE;
    const std::string bytes = ReadWhole(image);
    ASSERT_FALSE(bytes.empty());
    struct Case {
        std::string board;
        std::vector<std::string> options;
        std::string answer;
        int status;
        bool written;
    };
    const Case cases[] = {
        {"old-firmware", {"--yes"}, "", 0, true},
        {"blank", {}, "y\n", 0, true},
        {"old-firmware", {}, "n\n", 1, false},
        {"old-firmware", {}, "", 1, false},  // no answer at all is no
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        std::vector<std::string> command{"firmware", image.string()};
        command.insert(command.end(), c.options.begin(), c.options.end());
        const ToolRun run = folder.Run(Demo(c.board, folder, command), c.answer);
        EXPECT_EQ(run.status, c.status) << c.board << run.err;
        EXPECT_EQ(c.options.empty(), run.err.find("[y/N]") != std::string::npos) << c.board;
        if (!c.written) {
            EXPECT_TRUE(folder.EepromWritten().empty());
            EXPECT_TRUE(Messages(run).contains("nothing was written"));
            continue;
        }
        const QJsonArray bridges = run.Document()["bridges"].toArray();
        ASSERT_EQ(bridges.size(), 1);
        EXPECT_TRUE(bridges[0]["finished"].toBool());
        EXPECT_EQ(bridges[0]["result"].toString(), "Finished, need power cycle");
        EXPECT_EQ(run.Document()["bytes"].toInt(), static_cast<int>(bytes.size()));
        // The EEPROM ends with the file, byte for byte.
        EXPECT_EQ(folder.EepromWritten(), Bytes(bytes.begin(), bytes.end())) << c.board;
    }
}

TEST(Velmor8ctl, ListNamesEveryDeviceWithItsStateAndVersion) {
    struct Case {
        std::string board;
        int status;
        std::vector<std::vector<QString>> devices;  // name, identifiers, state, version
    };
    const Case cases[] = {
        {"vmd-b", 0, {{"Velmor8", "0908", "7215", "board firmware", "1.0"}}},
        {"old-firmware", 0, {{"Velmor8", "0908", "7211", "old firmware", "N/A"}}},
        {"blank", 0, {{"", "04B4", "8613", "blank", "N/A"}}},
        {"none", 3, {}},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(Demo(c.board, folder, {"list"}));
        EXPECT_EQ(run.status, c.status) << c.board;
        std::vector<std::vector<QString>> devices;
        for (const QJsonValue& device : run.Document()["devices"].toArray()) {
            const QJsonObject entry = device.toObject();
            devices.push_back({entry["name"].toString(), entry["vendor_id"].toString(),
                               entry["product_id"].toString(), entry["state"].toString(),
                               entry["version"].toString()});
        }
        EXPECT_EQ(devices, c.devices) << c.board;
    }
}

}  // namespace
}  // namespace velmor8::testing
