#include "diag/log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recording_log.h"

namespace velmor8::diag {
namespace {

using testing::RecordingLog;

// Counts how often a message's text was made: it must not be while the message is off.
int Made(int& count) {
    return ++count;
}

TEST(DiagnosticLog, OffUntilTurnedOnAndThenNothingAfterTheMacroRunsWhileItsLevelIsOff) {
    RecordingLog log(RecordingLog::Start::AllOff);
    int made = 0;
    for (int c = 0; c < kCategoryCount; ++c) {
        for (int l = 0; l < kLevelCount; ++l)
            EXPECT_FALSE(Enabled(static_cast<Category>(c), static_cast<Level>(l)));
    }
    VELMOR8_LOG(Link, Warning) << "made " << Made(made);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(made, 0) << "nothing of an off message is evaluated";

    Enable(Category::Link, Level::Info, true);
    VELMOR8_LOG(Link, Info) << "made " << Made(made);
    VELMOR8_LOG(Link, Debug) << "made " << Made(made);
    VELMOR8_LOG(Stream, Info) << "made " << Made(made);
    EXPECT_EQ(made, 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].category, Category::Link);
    EXPECT_EQ(log.Lines()[0].level, Level::Info);
    EXPECT_EQ(log.Lines()[0].text, "made 1");
}

TEST(DiagnosticLog, EachLevelOfEachCategoryIsSwitchedOnItsOwn) {
    RecordingLog log(RecordingLog::Start::AllOff);
    EnableFrom(Level::Info);
    for (int c = 0; c < kCategoryCount; ++c) {
        const auto category = static_cast<Category>(c);
        EXPECT_FALSE(Enabled(category, Level::Debug));
        EXPECT_TRUE(Enabled(category, Level::Info));
        EXPECT_TRUE(Enabled(category, Level::Warning));
    }
    Enable(Category::Firmware, Level::Info, false);
    Enable(Category::Firmware, Level::Debug, true);
    EXPECT_TRUE(Enabled(Category::Firmware, Level::Debug));
    EXPECT_FALSE(Enabled(Category::Firmware, Level::Info));
    EXPECT_TRUE(Enabled(Category::Firmware, Level::Warning));
    EXPECT_TRUE(Enabled(Category::Control, Level::Info)) << "another category keeps its own";
    DisableAll();
    EXPECT_FALSE(Enabled(Category::Firmware, Level::Warning));
}

TEST(DiagnosticLog, WithoutASinkAMessageThatIsOnGoesNowhere) {
    { RecordingLog log; }
    Enable(Category::Link, Level::Info, true);
    VELMOR8_LOG(Link, Info) << "nobody listens";
    DisableAll();
}

TEST(DiagnosticLog, TheMacroIsOneStatementInAnIfWithoutBraces) {
    RecordingLog log;
    for (const bool condition : {true, false}) {
        if (condition)
            VELMOR8_LOG(Control, Info) << "then";
        else
            VELMOR8_LOG(Control, Info) << "else";
    }
    EXPECT_EQ(log.Texts(Category::Control, Level::Info),
              (std::vector<std::string>{"then", "else"}));
}

TEST(DiagnosticLog, NumbersAndBytesInHexadecimal) {
    RecordingLog log;
    const std::array<std::uint8_t, 4> packet{0x06, 0x90, 0x09, 0xAA};
    VELMOR8_LOG(Link, Debug) << Hex{0x0908, 4} << ':' << Hex{0x7215, 4} << " " << Hex{0x5} << " "
                             << HexBytes{packet} << " " << HexBytes{} << 10;
    EXPECT_EQ(log.Texts(Category::Link, Level::Debug),
              std::vector<std::string>{"0908:7215 05 06 90 09 AA 10"})
        << "and a number after them in decimal again";
}

TEST(DiagnosticLog, CategoriesAreNamedAsTheProgramsCallThem) {
    EXPECT_STREQ(CategoryName(Category::Link), "velmor8.link");
    EXPECT_STREQ(CategoryName(Category::Platform), "velmor8.platform");
    EXPECT_STREQ(CategoryName(Category::Session), "velmor8.session");
    EXPECT_STREQ(LevelName(Level::Warning), "warning");
}

}  // namespace
}  // namespace velmor8::diag
