#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmor8::ui {
namespace {

using demo::DemoBoard;

TEST(CommandLine, DemoSwitchesAndTheirMistakes) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<DemoBoard> simulate;
        std::string capture;
        std::string trace;
        bool error;
    };
    const Case cases[] = {
        {{}, std::nullopt, "", "", false},
        {{"--simulate"}, DemoBoard::VmdA, "", "", false},
        {{"--simulate=vmd-a"}, DemoBoard::VmdA, "", "", false},
        {{"--simulate=vmd-b"}, DemoBoard::VmdB, "", "", false},
        {{"--simulate=detecting"}, DemoBoard::Detecting, "", "", false},
        {{"--simulate=old-firmware"}, DemoBoard::OldFirmware, "", "", false},
        {{"--simulate=blank"}, DemoBoard::Blank, "", "", false},
        {{"--simulate=none"}, DemoBoard::None, "", "", false},
        {{"--simulate", "--capture=/tmp/heard", "--trace=/tmp/usb.jsonl"},
         DemoBoard::VmdA,
         "/tmp/heard",
         "/tmp/usb.jsonl",
         false},
        {{"--simulate=vmd-c"}, std::nullopt, "", "", true},
        {{"--simulate="}, std::nullopt, "", "", true},
        {{"--capture=/tmp/heard"}, std::nullopt, "/tmp/heard", "", true},
        {{"--trace=/tmp/usb.jsonl"}, std::nullopt, "", "/tmp/usb.jsonl", true},
        {{"--simulate", "--capture="}, DemoBoard::VmdA, "", "", true},
        {{"--simulate", "--trace"}, DemoBoard::VmdA, "", "", true},
        {{"board.cfg"}, std::nullopt, "", "", true},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(!parsed.error.empty(), c.error) << parsed.error;
        if (c.error)
            continue;
        EXPECT_EQ(parsed.options.demo.simulate, c.simulate);
        EXPECT_EQ(parsed.options.demo.captureDirectory, c.capture);
        EXPECT_EQ(parsed.options.demo.traceFile, c.trace);
    }
}

TEST(CommandLine, HelpOrVersionIsAnsweredByTheFirstThatAsks) {
    struct Case {
        std::vector<std::string> arguments;
        PrintRequest request;
    };
    const Case cases[] = {
        {{}, PrintRequest::None},
        {{"--simulate", "--trace=/tmp/usb.jsonl"}, PrintRequest::None},
        {{"--simulate", "--help"}, PrintRequest::Help},
        {{"-h"}, PrintRequest::Help},
        {{"--version"}, PrintRequest::Version},
        {{"--version", "--help"}, PrintRequest::Version},
        {{"--help", "--version"}, PrintRequest::Help},
        // Nothing else is read once one of them has asked, mistakes included.
        {{"--simulate=vmd-c", "--version"}, PrintRequest::Version},
        {{"-version"}, PrintRequest::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        EXPECT_EQ(AsksToPrint(c.arguments), c.request);
    }
    const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>{"--version"});
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_TRUE(parsed.options.version);
}

TEST(CommandLine, HelpListsEverySwitchAndVersionNamesTheProgram) {
    const std::string usage = UsageText();
    for (const char* item :
         {"--simulate[=BOARD]", "vmd-a", "vmd-b", "detecting", "old-firmware", "blank", "none",
          "--capture=DIR", "stream-001.wav", "--trace=FILE", "--help", "--version"}) {
        EXPECT_NE(usage.find(item), std::string::npos) << item;
    }
    EXPECT_EQ(VersionText(), "Velmor8 2.0.2.1\n");
}

}  // namespace
}  // namespace velmor8::ui
