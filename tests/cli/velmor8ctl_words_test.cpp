// What velmor8ctl says: the help for one command, and the warnings and hints that keep a
// command line from doing what its user did not mean.
#include <gtest/gtest.h>

#include "tests/cli/tool_runs.h"

namespace velmor8::testing {
namespace {

TEST(Velmor8ctlWords, EachCommandHasItsOwnHelp) {
    const struct {
        std::vector<std::string> arguments;
        std::string usage;              // the first line
        std::vector<std::string> says;  // parts of the rest
    } cases[] = {
        {{"help", "set"},
         "set FIELD=VALUE ...",
         {"the later one wins", "exist only on a VMD-B", "Fields:\n", "RampTime"}},
        {{"set", "--help"}, "set FIELD=VALUE ...", {"in one\n"}},
        {{"--help", "tone"},
         "tone [OPTIONS]",
         {"--seconds S", "What a stream changes:\n", "DpllBandwidth=7"}},
        {{"play", "-h"}, "play FILE... [--force-2ch]", {"0x1E into register 10", "cut short"}},
        {{"help", "save"}, "save FILE|-", {"- writes it to standard output"}},
        {{"help", "help"}, "help [COMMAND]", {}},
    };
    for (const auto& c : cases) {
        ToolFolder folder;
        const ToolRun run = folder.Run(c.arguments);
        EXPECT_EQ(run.status, 0) << Join(c.arguments) << run.err;
        const std::string first = run.out.substr(0, run.out.find('\n'));
        EXPECT_TRUE(first.starts_with("Usage: velmor8ctl ") && first.ends_with("] " + c.usage))
            << first;
        for (const std::string& part : c.says)
            EXPECT_NE(run.out.find(part), std::string::npos) << Join(c.arguments) << ": " << part;
        // Only its own part of the command list.
        for (const char* other : {"\n  list ", "\n  volume ", "\n  firmware "})
            EXPECT_EQ(run.out.find(other), std::string::npos) << Join(c.arguments) << other;
    }
    ToolFolder folder;
    const ToolRun whole = folder.Run({"help"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, folder.Run({"--help"}).out);
}

TEST(Velmor8ctlWords, SetWarnsWhenTwoOfItsAssignmentsTouchTheSameBits) {
    const struct {
        std::vector<std::string> assignments;
        std::vector<std::string> warnings;
        int modeControl1;  // what the board holds afterwards
    } cases[] = {
        {{"MuteAll=1", "R10=0x1E"},
         {"MuteAll=1 and R10=0x1E both set bits of ModeControl1 (register 10); the later one, "
          "R10=0x1E, wins where they meet"},
         0x1E},
        {{"R10=0x1E", "muteall=1"}, {"the later one, muteall=1, wins"}, 0x1F},
        {{"SerialBits=2", "MuteAll=1", "SerialMode=1"}, {}, 0x91},
        {{"SerialBits=2", "SerialBits=1", "R10=0"},
         {"SerialBits=2 and SerialBits=1", "SerialBits=2 and R10=0", "SerialBits=1 and R10=0"},
         0x00},
    };
    for (const auto& c : cases) {
        ToolFolder folder;
        std::vector<std::string> command{"set"};
        command.insert(command.end(), c.assignments.begin(), c.assignments.end());
        const ToolRun run = folder.Run(Demo("vmd-a", folder, command));
        EXPECT_EQ(run.status, 0) << Join(command) << run.err;
        const QStringList told = Messages(run);
        ASSERT_EQ(told.size(), static_cast<int>(c.warnings.size())) << run.err;
        for (std::size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_TRUE(told[static_cast<int>(k)].contains(QString::fromStdString(c.warnings[k])))
                << told[static_cast<int>(k)].toStdString();
        EXPECT_EQ(run.Registers()[10], c.modeControl1) << Join(command);
    }
}

TEST(Velmor8ctlWords, TheVolumeHintsSetCommandWritesTheStepTheSlidersCannotGive) {
    ToolFolder folder;
    const ToolRun refused = folder.Run(Demo("vmd-a", folder, {"volume", "3", "-65.5"}));
    EXPECT_EQ(refused.status, 2);
    const std::string told = Messages(refused).join("\n").toStdString();
    const std::size_t hint = told.find("velmor8ctl set ");
    ASSERT_NE(hint, std::string::npos) << told;
    std::vector<std::string> command;
    for (std::size_t at = hint + std::string("velmor8ctl ").size(); at < told.size();) {
        const std::size_t blank = told.find(' ', at);
        command.push_back(told.substr(at, blank - at));
        at = blank == std::string::npos ? told.size() : blank + 1;
    }
    const ToolRun set = folder.Run(Demo("vmd-a", folder, command));
    EXPECT_EQ(set.status, 0) << Join(command) << set.err;
    EXPECT_EQ(set.Registers()[2], 131);
    EXPECT_EQ(
        set.Document()["board"].toObject()["registers"].toArray()[2].toObject()["text"].toString(),
        "-65.5dB");
}

}  // namespace
}  // namespace velmor8::testing
