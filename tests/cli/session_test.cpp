// The tool's code in the test's own process, on boards the demo mode does not offer: one that
// another program holds, one without a DAC that answers, one whose echo is wrong, one with
// channel offsets; and several commands on one board, as a real board keeps its registers
// from one run to the next.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <numeric>
#include <sstream>

#include "cli/board_opening.h"
#include "cli/tool.h"
#include "core/program_names.h"
#include "sim/board_firmware.h"
#include "sim/emulated_bus.h"
#include "sim/hostile_device.h"
#include "sim/usb_descriptors.h"
#include "tests/platform/named_processes.h"
#include "tests/sim/scratch_directory.h"
#include "tests/stream/test_wav_files.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::cli {
namespace {

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
    QJsonObject document;
};

struct InProcess {
    std::shared_ptr<sim::BoardFirmware> Plug(sim::BoardOptions options = {}) {
        auto board = std::make_shared<sim::BoardFirmware>(std::move(options));
        bus.Plug(board);
        return board;
    }

    Ran Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> withJson{"--json"};
        withJson.insert(withJson.end(), arguments.begin(), arguments.end());
        const ParsedInvocation parsed = ParseInvocation(withJson);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        std::ostringstream out;
        std::ostringstream err;
        std::istringstream in;
        Console console(out, err, in, true, false);
        Ran ran;
        ran.status = static_cast<int>(RunCommand(parsed.invocation, bus, time, console).status);
        ran.out = out.str();
        ran.err = err.str();
        ran.document = QJsonDocument::fromJson(QByteArray::fromStdString(ran.out)).object();
        return ran;
    }

    sim::EmulatedBus bus;
    testing::RecordingTimeSource time;
};

TEST(Velmor8ctlSession, ABoardAnotherProgramHoldsIsNoBoardAndTheWindowIsNamed) {
    InProcess world;
    world.Plug({.heldElsewhere = true});
    const Ran held = world.Run({"show"});
    EXPECT_EQ(held.status, 3);
    EXPECT_NE(held.err.find("the board is held by another program; close the program"),
              std::string::npos)
        << held.err;

    testing::NamedProcesses window;
    window.Start(core::kWindowExecutableName);
    const Ran byWindow = world.Run({"set", "MuteAll=1"});
    EXPECT_EQ(byWindow.status, 3);
    EXPECT_NE(byWindow.err.find("the Velmor8 window is running; close it"), std::string::npos)
        << byWindow.err;
    EXPECT_TRUE(world.bus.Trace().Entries().empty());
}

TEST(Velmor8ctlSession, WithoutADacShowTellsTheChipIsNoneAndNothingElseGoesOn) {
    InProcess world;
    world.Plug({.dac = sim::DacKind::None});
    const Ran show = world.Run({"show"});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.document["board"]["chip"].toString(), "none");
    EXPECT_TRUE(show.document["board"]["registers"].toArray().isEmpty());
    // The window's probe timer, for two seconds of the test's clock and none of its own: it
    // ticks until they have passed, the time of each tick's probe (and of the read of the two
    // registers before it) counted as well.
    const std::vector<int>& sleeps = world.time.Sleeps();
    const auto ticks = std::count(sleeps.begin(), sleeps.end(), link::kDetectTimerPeriodMs);
    ASSERT_GT(ticks, 0);
    const int waited = std::accumulate(
        std::find(sleeps.begin(), sleeps.end(), link::kDetectTimerPeriodMs), sleeps.end(), 0);
    EXPECT_GE(waited, kLateDacWaitMs);
    EXPECT_LT(waited - waited / static_cast<int>(ticks), kLateDacWaitMs);
    EXPECT_GE(ticks, kLateDacWaitMs / (link::kDetectTimerPeriodMs + 50));
    // The two seconds are the time that passes, not a count of ticks: with a second lost in
    // the first (a probe that takes that long), half of the ticks are left.
    world.time.ClearSleeps();
    world.time.During(link::kDetectTimerPeriodMs, 1, [&] { world.time.SleepMs(1000); });
    EXPECT_EQ(world.Run({"show"}).status, 0);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), link::kDetectTimerPeriodMs),
              (kLateDacWaitMs - 1000) / link::kDetectTimerPeriodMs);

    const Ran set = world.Run({"set", "MuteAll=1"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("the board's DAC does not answer"), std::string::npos);
}

// A board that enumerates but leaves a transfer unanswered: the command ends after that one
// give-up, not after one for each packet of the connection and each probe (46 of them, nearly
// eight minutes, for show), and says why.
TEST(Velmor8ctlSession, ABoardThatNeverAnswersEndsTheCommandAfterOneGiveUp) {
    for (const std::uint8_t endpoint : {sim::kCommandEndpoint, sim::kReplyEndpoint}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"show"}, std::vector<std::string>{"set", "MuteAll=1"}}) {
            SCOPED_TRACE(command[0] + " " + std::to_string(endpoint));
            InProcess world;
            world.Plug();
            const sim::DeviceId id = world.bus.Devices().front();
            ASSERT_TRUE(world.bus.FreezeEndpoint(id, endpoint));
            const Ran ran = world.Run(command);
            EXPECT_EQ(ran.status, 1);
            EXPECT_EQ(ran.err, "velmor8ctl: the board does not answer\n");
            EXPECT_FALSE(ran.document.contains("board"));
            EXPECT_EQ(world.bus.FrozenWaits(id),
                      std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(10'000)});
            EXPECT_EQ(world.bus.Trace().Entries().size(),
                      endpoint == sim::kCommandEndpoint ? 1u : 2u);
        }
    }
}

// show tells what it could not read and never prints made-up offsets: a board whose every
// reply fails or never comes has answered nothing, which a script must be able to tell from a
// board without a DAC (which answers with its offsets), and a board taken away meanwhile.
TEST(Velmor8ctlSession, ShowReportsOnlyWhatWasRead) {
    struct Case {
        const char* what;
        sim::BoardOptions options;
        int status;
        const char* chip;
        bool offsets;
        const char* message;  // empty: none
    };
    const Case cases[] = {
        {"every read stalls",
         {.replyHaltsAtRead = 1},
         1,
         "none",
         false,
         "the board did not answer when its channel offsets were read"},
        {"no reply comes",
         {.replyLengthLimit = 0},
         1,
         "none",
         false,
         "the board did not answer when its channel offsets were read"},
        // The probe's short reply names the DAC, but no register can be read.
        {"replies too short for the offsets",
         {.replyLengthLimit = 8},
         1,
         nullptr,
         false,
         "the board did not answer when its registers were read"},
        {"no DAC", {.dac = sim::DacKind::None}, 0, "none", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InProcess world;
        world.Plug(c.options);
        const Ran show = world.Run({"show"});
        EXPECT_EQ(show.status, c.status) << show.err;
        EXPECT_EQ(show.document.contains("board"), c.chip != nullptr);
        if (c.chip) {
            const QJsonObject board = show.document["board"].toObject();
            EXPECT_EQ(board["chip"].toString(), c.chip);
            EXPECT_EQ(board["channel_offsets"].isArray(), c.offsets);
            EXPECT_EQ(board["channel_offsets"].isNull(), !c.offsets);
        }
        if (*c.message)
            EXPECT_NE(show.err.find(c.message), std::string::npos) << show.err;
        else
            EXPECT_EQ(show.err, "");
    }

    // A board that lists no endpoints: nothing can be asked of it, and nothing is made up.
    {
        InProcess empty;
        sim::HostileScript script;
        script.descriptor = sim::BuildDeviceDescriptor({.vendorId = 0x0908, .productId = 0x7215});
        empty.bus.Plug(std::make_shared<sim::HostileDevice>(script));
        const Ran show = empty.Run({"show"});
        EXPECT_EQ(show.status, 1);
        EXPECT_TRUE(show.document["board"]["channel_offsets"].isNull());
        EXPECT_NE(show.err.find("the board did not answer when its channel offsets were read"),
                  std::string::npos)
            << show.err;
    }

    // Taken away while the tool waits for a late DAC.
    InProcess world;
    world.Plug({.answerFromProbe = 100});
    world.time.During(link::kDetectTimerPeriodMs, 2,
                      [&] { world.bus.Unplug(world.bus.Devices().front()); });
    const Ran gone = world.Run({"show"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("the board went away"), std::string::npos) << gone.err;
    EXPECT_FALSE(gone.document.contains("board"));
}

TEST(Velmor8ctlSession, AnEchoThatDiffersIsAFailureNamingTheRegister) {
    InProcess world;
    world.Plug({.echoFaultRegister = 10});
    // The register reads as 0xFF where it holds 0, so the field goes into 0xFF; what comes
    // back is that inverted again.
    const Ran set = world.Run({"set", "SerialMode=1"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("I2C Transmit Error: register 10 holds 0x20, not 0xDF"),
              std::string::npos)
        << set.err;
    // The volume registers' echo is not checked, as the window does not check it.
    InProcess volumes;
    const auto board = volumes.Plug({.echoFaultRegister = 3});
    EXPECT_EQ(volumes.Run({"volume", "4", "-10"}).status, 0);
    EXPECT_EQ(board->DacRegisterContents()[3], 20);
}

TEST(Velmor8ctlSession, TheVolumeRuleTakesTheBoardsOffsets) {
    InProcess world;
    const auto board = world.Plug({.offsets = {4, -3, 0, 0, 0, 0, 0, 0}});
    // Offset 4 adds 2 dB: -10 dB is 8 dB on the slider, from position 109 on.
    const Ran first = world.Run({"volume", "1", "-10"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.document["channels"][0]["position"].toInt(), 109);
    // Offset -3 takes 1 dB off: 0 dB where the slider's 0.5 to 1.5 dB and the truncation
    // of the doubled attenuation meet, from position 9 on.
    const Ran second = world.Run({"volume", "2", "-0"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.document["channels"][0]["position"].toInt(), 9);
    // With offset 4 nothing is above -2 dB.
    const Ran above = world.Run({"volume", "1", "-1"});
    EXPECT_EQ(above.status, 2);
    EXPECT_NE(above.err.find("the nearest it gives are -2.0dB"), std::string::npos) << above.err;
    EXPECT_NE(above.err.find("velmor8ctl set Volume1=2"), std::string::npos) << above.err;
    EXPECT_EQ(board->DacRegisterContents()[0], 20);
    EXPECT_EQ(board->DacRegisterContents()[1], 0);
}

TEST(Velmor8ctlSession, OneBoardKeepsWhatEachCommandLeftAndMutedDacsStayMuted) {
    InProcess world;
    const auto board = world.Plug({.dac = sim::DacKind::VmdB, .offsets = {2, 0, 0, 0, 0, 0, 0, 0}});
    ASSERT_EQ(world.Run({"set", "R13=0x5A", "RampTime=3", "DitherControl=1"}).status, 0);
    ASSERT_EQ(world.Run({"mute", "on"}).status, 0);
    // A preset while muted: everything as the window's button, but MuteAll stays.
    ASSERT_EQ(world.Run({"preset", "default"}).status, 0);
    const sim::DacRegisters afterPreset = board->DacRegisterContents();
    EXPECT_EQ(afterPreset[10], 0x07);
    EXPECT_EQ(afterPreset[13], 0x00);
    EXPECT_EQ(afterPreset[16], 0x78);
    // Another command reads what the board holds, and changes only what it names.
    ASSERT_EQ(world.Run({"volume", "1", "-20"}).status, 0);
    sim::DacRegisters expected = afterPreset;
    expected[0] = 40;
    EXPECT_EQ(board->DacRegisterContents(), expected);

    // The state saved and put back: the same registers after a preset in between.
    sim::testing::ScratchDirectory scratch;
    const std::string file = (scratch.Path() / "setup.cfg").string();
    ASSERT_EQ(world.Run({"save", file}).status, 0);
    ASSERT_EQ(world.Run({"preset", "dsd"}).status, 0);
    ASSERT_EQ(world.Run({"load", file}).status, 0);
    EXPECT_EQ(board->DacRegisterContents(), expected);
    ASSERT_EQ(world.Run({"mute", "off"}).status, 0);
    EXPECT_EQ(board->DacRegisterContents()[10], 0x06);
}

TEST(Velmor8ctlSession, ToneAndPlayKeepTheUsersMuteInEveryWriteOfRegisterTen) {
    InProcess world;
    const auto board = world.Plug();
    ASSERT_EQ(world.Run({"mute", "on"}).status, 0);
    world.bus.Trace().Clear();
    testing::TestFolder files;
    const std::string track = files.Wav("a.wav", testing::SampleFormat::Pcm16, 48000, 2, 2000);
    ASSERT_EQ(world.Run({"tone", "--seconds", "0.1"}).status, 0);
    ASSERT_EQ(world.Run({"play", track}).status, 0);

    int writes = 0;
    for (const sim::TraceEntry& entry : world.bus.Trace().Entries()) {
        const auto& packet = entry.bytes;
        if (entry.endpoint != sim::kCommandEndpoint || entry.in || packet.size() < 4 ||
            packet[1] != 0x90 || packet[0] != packet.size())
            continue;
        for (std::size_t i = 2; i + 1 < packet.size(); i += 2) {
            if (packet[i] == 10) {
                ++writes;
                EXPECT_EQ(packet[i + 1] & 1, 1) << "write " << writes;
            }
        }
    }
    // The tone's block and clock change, the playlist's block, clock change and stop.
    EXPECT_GE(writes, 8);
    EXPECT_EQ(board->DacRegisterContents()[10], 0x1F);
}

TEST(Velmor8ctlSession, ABoardWithASerialNumberIsListedAndNamedByIt) {
    InProcess world;
    const auto first = world.Plug({.serialNumber = "VM8-0017"});
    const auto second = world.Plug({.dac = sim::DacKind::VmdB, .serialNumber = "VM8-0042"});
    const Ran list = world.Run({"list"});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.document["devices"][1]["bus_path"].toString(), "1-2");
    EXPECT_EQ(list.document["devices"][1]["serial_number"].toString(), "VM8-0042");

    const Ran mute = world.Run({"--device", "VM8-0042", "mute", "on"});
    ASSERT_EQ(mute.status, 0) << mute.err;
    EXPECT_EQ(mute.document["board"].toObject()["chip"].toString(), "VMD-B");
    EXPECT_EQ(second->DacRegisterContents()[10] & 1, 1);
    EXPECT_EQ(first->DacRegisterContents()[10] & 1, 0);

    const Ran unknown = world.Run({"--device", "VM8-9999", "mute", "on"});
    EXPECT_EQ(unknown.status, 3);
    EXPECT_NE(unknown.err.find("no board or bridge named VM8-9999"), std::string::npos);
}

// A device's strings reach a terminal escaped: the product name would set the terminal's
// title and forge a line of its own, the version would change the colours. The JSON document
// carries them as they came, escaped by JSON.
TEST(Velmor8ctlSession, ListPrintsADevicesControlCharactersEscaped) {
    InProcess world;
    const std::string name = "Velmor8\x1B]0;owned\x07\n1  0908:7215  board firmware";
    const std::string version = "1.0\x1B[8m";
    world.Plug({.productName = name, .versionText = version});
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    Console console(out, err, in, false, false);
    const std::vector<std::string> arguments{"list"};
    const ParsedInvocation parsed = ParseInvocation(arguments);
    ASSERT_EQ(
        static_cast<int>(RunCommand(parsed.invocation, world.bus, world.time, console).status), 0);
    EXPECT_EQ(out.str(),
              "1-1  Velmor8\\x1B]0;owned\\x07\\n1  0908:7215  board firmware  0908:7215  board "
              "firmware  version 1.0\\x1B[8m\n");

    const Ran json = world.Run({"list"});
    EXPECT_EQ(json.document["devices"][0]["name"].toString().toStdString(), name);
    EXPECT_EQ(json.document["devices"][0]["version"].toString().toStdString(), version);
}

}  // namespace
}  // namespace velmor8::cli
