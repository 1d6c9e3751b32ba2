// velmor8ctl on a bench of several demo boards, as a user's script runs it: every board by its
// own name, --device reaching that board alone, no guess where several would do, firmware
// for exactly one bridge; and JSON that every reader takes whatever a file is called.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/cli/tool_runs.h"
#include "tests/stream/test_wav_files.h"
#include "tests/support/pinned_trace.h"

namespace velmor8::testing {
namespace {

// The bus's numbers of the devices that any transfer reached.
std::set<int> DevicesReached(const ToolFolder& folder) {
    std::set<int> devices;
    std::ifstream file(folder.Trace());
    for (std::string line; std::getline(file, line);)
        devices.insert(nlohmann::json::parse(line)["device"].get<int>());
    return devices;
}

TEST(SeveralBoards, WithoutDeviceTheToolRefusesToGuessAndNamesTheBoards) {
    const std::vector<std::string> commands[] = {
        {"show"}, {"set", "MuteAll=1"}, {"volume", "1", "-10"}, {"mute", "on"}, {"preset", "dsd"},
        {"tone"}, {"save", "out.cfg"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        ToolFolder folder;
        const ToolRun run = folder.Run(folder.Demo("vmd-a,vmd-b,old-firmware", command));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("several boards are attached (1-1 and 1-2): name the one to use "
                               "with --device NAME"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(DevicesReached(folder).empty());
        EXPECT_FALSE(std::filesystem::exists(folder / "out.cfg"));
    }
    // One board with current firmware beside a bridge that needs an upgrade is no choice.
    ToolFolder folder;
    const ToolRun run = folder.Run(folder.Demo("old-firmware,vmd-b", {"show"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Document()["board"].toObject()["chip"].toString(), "VMD-B");
}

TEST(SeveralBoards, DeviceReachesTheBoardNamedAndNoOther) {
    struct Case {
        std::string device;
        std::vector<std::string> command;
        int reached;  // the bus's number for the board
        QString chip;
    };
    const Case cases[] = {
        {"1-2", {"set", "SerialMode=1", "R16=0x12"}, 2, "VMD-B"},
        {"1-3", {"mute", "on"}, 3, "VMD-A"},
        {"1-1", {"volume", "all", "-20"}, 1, "VMD-A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ToolFolder folder;
        std::vector<std::string> command{"--device", c.device};
        command.insert(command.end(), c.command.begin(), c.command.end());
        const ToolRun run = folder.Run(folder.Demo("vmd-a,vmd-b,vmd-a", command));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.Document()["board"].toObject()["chip"].toString(), c.chip);
        EXPECT_EQ(DevicesReached(folder), std::set<int>{c.reached});
    }
    // Each command's transfers are those of the same command on a board alone.
    ToolFolder pinned;
    const ToolRun show = pinned.Run(pinned.Demo("vmd-a,vmd-b", {"--device=1-2", "show"}));
    ASSERT_EQ(show.status, 0) << show.err;
    ExpectPinned("tool-show-bench-1-2", PinnedLines(pinned.Trace(), StreamPin::LeftOut));

    ToolFolder missing;
    const ToolRun none = missing.Run(missing.Demo("vmd-a,vmd-b", {"--device", "1-9", "show"}));
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("no board or bridge named 1-9 is attached"), std::string::npos)
        << none.err;
    const ToolRun blank = missing.Run(missing.Demo("vmd-a,blank", {"--device", "1-2", "show"}));
    EXPECT_EQ(blank.status, 3);
    EXPECT_NE(blank.err.find("1-2 runs no board firmware: a blank bridge is attached (04B4:8613"),
              std::string::npos)
        << blank.err;
}

TEST(SeveralBoards, ListNamesEachBoardAndBridgeByItsPort) {
    ToolFolder folder;
    const ToolRun run = folder.Run(folder.Demo("vmd-a,blank,old-firmware", {"list"}));
    ASSERT_EQ(run.status, 0) << run.err;
    QStringList names;
    for (const QJsonValue& device : run.Document()["devices"].toArray()) {
        names.push_back(device["bus_path"].toString());
        EXPECT_TRUE(device["serial_number"].isNull());
    }
    EXPECT_EQ(names, (QStringList{"1-1", "1-2", "1-3"}));
    const ToolRun text = folder.Run({"--simulate=vmd-a,blank,old-firmware", "list"});
    EXPECT_EQ(text.out.rfind("1-1  Velmor8  0908:7215  board firmware", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\n1-2  04B4:8613  blank"), std::string::npos) << text.out;
    // With --device, the one named alone.
    const ToolRun one = folder.Run({"--simulate=vmd-a,blank,old-firmware", "--device=1-3", "list"});
    EXPECT_EQ(one.out, "1-3  Velmor8  0908:7211  old firmware  version N/A\n");
    const ToolRun none = folder.Run({"--simulate=vmd-a", "--device=1-3", "list"});
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("no board or bridge named 1-3 is attached"), std::string::npos);
}

// Every transfer that wrote into an EEPROM through our loader, by the device it went to.
std::set<int> EepromsWritten(const ToolFolder& folder) {
    std::set<int> devices;
    std::ifstream file(folder.Trace());
    for (std::string line; std::getline(file, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        if (entry.value("setup", "").starts_with("40a9"))
            devices.insert(entry["device"].get<int>());
    }
    return devices;
}

TEST(SeveralBoards, FirmwareProgramsExactlyTheOneBridgeNamedOrAlone) {
    const std::string image = VELMOR8_DEMO_FIRMWARE;
    ToolFolder refused;
    const ToolRun several =
        refused.Run(refused.Demo("old-firmware,blank", {"firmware", image, "--yes"}));
    EXPECT_EQ(several.status, 2);
    EXPECT_NE(several.err.find("several bridges are attached (1-1 and 1-2)"), std::string::npos)
        << several.err;
    EXPECT_TRUE(EepromsWritten(refused).empty());

    ToolFolder named;
    const ToolRun run = named.Run(
        named.Demo("old-firmware,blank,vmd-a", {"--device", "1-2", "firmware", image, "--yes"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray bridges = run.Document()["bridges"].toArray();
    ASSERT_EQ(bridges.size(), 1);
    EXPECT_EQ(bridges[0]["bus_path"].toString(), "1-2");
    EXPECT_TRUE(bridges[0]["finished"].toBool());
    EXPECT_EQ(EepromsWritten(named), std::set<int>{2});
    const std::string bytes = ReadWhole(image);
    EXPECT_EQ(named.EepromWritten(), Bytes(bytes.begin(), bytes.end()));
}

TEST(ToolJson, AFileNameThatIsNotUtf8ComesOutAsAValidDocument) {
    TestFolder files;
    const std::string track = files.Wav("caf\xE9.wav", SampleFormat::Pcm16, 48000, 2, 500);
    const std::string gone = files.File("n\xFF\xFE.wav");
    ToolFolder folder;
    const ToolRun run = folder.Run(folder.Demo("vmd-a", {"play", track, gone}));
    EXPECT_EQ(run.status, 1) << run.err;  // the second file is not there
    // A strict reader: nlohmann's parser refuses anything that is not UTF-8.
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(run.out)) << run.out;
    const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD
    EXPECT_EQ(document["files"][0]["file"], files.File("caf" + replaced + ".wav"));
    EXPECT_TRUE(document["files"][0]["played"].get<bool>());
    EXPECT_EQ(document["files"][1]["file"], files.File("n" + replaced + replaced + ".wav"));
    bool told = false;
    for (const nlohmann::json& message : document["messages"])
        told =
            told || message.get<std::string>().find("n" + replaced + replaced) != std::string::npos;
    EXPECT_TRUE(told) << run.out;
    // The message on standard error keeps the name as given.
    EXPECT_NE(run.err.find("cannot play " + gone), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velmor8::testing
