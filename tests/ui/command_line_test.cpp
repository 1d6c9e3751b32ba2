#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmor8::ui {
namespace {

using demo::DemoBoard;

TEST(CommandLine, DemoSwitchesAndTheirMistakes) {
    using Boards = std::optional<std::vector<DemoBoard>>;
    const Boards vmdA = std::vector{DemoBoard::VmdA};
    struct Case {
        std::vector<std::string> arguments;
        Boards simulate;
        std::string capture;
        std::string trace;
        bool error;
    };
    const Case cases[] = {
        {{}, std::nullopt, "", "", false},
        {{"--simulate"}, vmdA, "", "", false},
        {{"--simulate=vmd-a"}, vmdA, "", "", false},
        {{"--simulate=vmd-b"}, std::vector{DemoBoard::VmdB}, "", "", false},
        {{"--simulate=detecting"}, std::vector{DemoBoard::Detecting}, "", "", false},
        {{"--simulate=old-firmware"}, std::vector{DemoBoard::OldFirmware}, "", "", false},
        {{"--simulate=blank"}, std::vector{DemoBoard::Blank}, "", "", false},
        {{"--simulate=none"}, std::vector<DemoBoard>{}, "", "", false},
        // A bench: each board of the list in a port of its own, the same kind twice too.
        {{"--simulate=vmd-a,vmd-b,blank"},
         std::vector{DemoBoard::VmdA, DemoBoard::VmdB, DemoBoard::Blank},
         "",
         "",
         false},
        {{"--simulate=vmd-a,vmd-a"}, std::vector{DemoBoard::VmdA, DemoBoard::VmdA}, "", "", false},
        {{"--simulate", "--capture=/tmp/heard", "--trace=/tmp/usb.jsonl"},
         vmdA,
         "/tmp/heard",
         "/tmp/usb.jsonl",
         false},
        {{"--simulate=vmd-c"}, std::nullopt, "", "", true},
        {{"--simulate="}, std::nullopt, "", "", true},
        {{"--simulate=vmd-a,"}, std::nullopt, "", "", true},
        {{"--simulate=vmd-a,none"}, std::nullopt, "", "", true},
        {{"--simulate=vmd-a,vmd-a,vmd-a,vmd-a,vmd-a,vmd-a,vmd-a,vmd-a,vmd-a"},
         std::nullopt,
         "",
         "",
         true},
        {{"--capture=/tmp/heard"}, std::nullopt, "/tmp/heard", "", true},
        {{"--trace=/tmp/usb.jsonl"}, std::nullopt, "", "/tmp/usb.jsonl", true},
        {{"--simulate", "--capture="}, vmdA, "", "", true},
        {{"--simulate", "--trace"}, vmdA, "", "", true},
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

TEST(CommandLine, TheDeviceSwitchNamesOneBoard) {
    const std::tuple<std::vector<std::string>, std::string, bool> cases[] = {
        {{"--device", "1-4.2"}, "1-4.2", false},
        {{"--device=0042", "--simulate"}, "0042", false},
        {{"--simulate", "--device", "1-2"}, "1-2", false},
        {{"--device"}, "", true},
        {{"--device="}, "", true},
        {{"--device", "--simulate"}, "", true},  // a switch is no name
    };
    for (const auto& [arguments, device, error] : cases) {
        SCOPED_TRACE(arguments.back());
        const ParsedCommandLine parsed = ParseCommandLine(arguments);
        EXPECT_EQ(!parsed.error.empty(), error) << parsed.error;
        if (!error) {
            EXPECT_EQ(parsed.options.device, device);
        }
    }
}

TEST(CommandLine, HelpListsEverySwitchAndVersionNamesTheProgram) {
    const std::string usage = UsageText();
    for (const char* item : {"--device NAME", "1-4.2", "--simulate[=BOARD[,BOARD...]]", "vmd-a",
                             "vmd-b", "detecting", "old-firmware", "blank", "none", "--capture=DIR",
                             "stream-001.wav", "--trace=FILE", "--help", "--version"}) {
        EXPECT_NE(usage.find(item), std::string::npos) << item;
    }
    EXPECT_EQ(VersionText(), "Velmor8 2.0.2.1\n");
}

}  // namespace
}  // namespace velmor8::ui
