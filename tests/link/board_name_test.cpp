#include "link/board_name.h"

#include <gtest/gtest.h>

namespace velmor8::link {
namespace {

TEST(BoardName, TheBusPathIsTheKernelsNameForThePort) {
    const std::pair<DeviceLocation, std::string> cases[] = {
        {{1, {4}}, "1-4"}, {{1, {4, 2}}, "1-4.2"}, {{3, {1, 12, 7}}, "3-1.12.7"},
        {{2, {}}, ""},  // a root hub, or a place the bus did not tell
        {{0, {1}}, ""},
    };
    for (const auto& [location, text] : cases)
        EXPECT_EQ(BusPathText(location), text);
}

TEST(BoardName, ABoardAnswersToItsBusPathAndItsSerialNumber) {
    const BoardName named{"1-4.2", "0042"};
    EXPECT_TRUE(named.Matches("1-4.2"));
    EXPECT_TRUE(named.Matches("0042"));
    EXPECT_FALSE(named.Matches("1-4"));
    EXPECT_FALSE(named.Matches(""));
    EXPECT_EQ(named.Text(), "1-4.2 (serial 0042)");
    // Without a serial number, an empty name matches nothing.
    const BoardName plain{"1-1", ""};
    EXPECT_FALSE(plain.Matches(""));
    EXPECT_EQ(plain.Text(), "1-1");
}

}  // namespace
}  // namespace velmor8::link
