// velmor8ctl's -v and -vv: the diagnostic log on standard error, and never in what a script
// reads from standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/tool_runs.h"

namespace velmor8::testing {
namespace {

// The lines of standard error that come from the log.
std::vector<std::string> LogLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream text(err);
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("velmor8."))
            lines.push_back(line);
    }
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(Velmor8ctlLog, OffWithoutTheSwitchFindingsWithOneAndEveryDetailWithTwo) {
    struct Case {
        std::vector<std::string> switches;
        bool info;
        bool debug;
    };
    const Case cases[] = {
        {{}, false, false},    {{"-v"}, true, false},      {{"--verbose"}, true, false},
        {{"-vv"}, true, true}, {{"-v", "-v"}, true, true},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        std::vector<std::string> arguments{"--simulate=vmd-b"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        arguments.push_back("show");
        const ToolRun run = folder.Run(arguments);
        const std::string which = ::testing::PrintToString(c.switches);
        EXPECT_EQ(run.status, 0) << which;
        const std::vector<std::string> log = LogLines(run.err);
        EXPECT_EQ(HasLine(log, "velmor8.session: info: USB Connection Established, DAC VMD-B"),
                  c.info)
            << which << run.err;
        EXPECT_EQ(HasLine(log, "velmor8.link: debug: chip probe answered 06 90 09 AA 10 55"),
                  c.debug)
            << which << run.err;
        EXPECT_EQ(log.empty(), !c.info) << which;
        EXPECT_NE(run.out.find("ModeControl1"), std::string::npos) << "the report as ever";
        EXPECT_EQ(run.out.find("velmor8."), std::string::npos) << "no log on standard output";
    }
}

TEST(Velmor8ctlLog, WithJsonTheDocumentStaysWholeAndItsMessagesHoldNoLogLine) {
    ToolFolder folder;
    const ToolRun run = folder.Run({"--simulate=old-firmware", "--json", "-vv", "show"});
    EXPECT_EQ(run.status, 3);
    const QJsonObject document = run.Document();
    EXPECT_EQ(document["exit_status"].toInt(), 3);
    for (const QJsonValue& message : document["messages"].toArray())
        EXPECT_FALSE(message.toString().startsWith("velmor8.")) << message.toString().toStdString();
    EXPECT_TRUE(
        HasLine(LogLines(run.err),
                "velmor8.session: info: no board with current firmware among 1 devices; one "
                "has old firmware"))
        << run.err;
}

}  // namespace
}  // namespace velmor8::testing
