#include "control/decimal_integer.h"

#include <gtest/gtest.h>

namespace velmor8::control {
namespace {

TEST(ParseDecimalInteger, ReadsSignedDecimalsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"17", 17},
        {"-5", -5},
        {"+12", 12},
        {"  42 ", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},  // does not fit: refused, never wrapped
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"+-3", std::nullopt},
        {"+", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace velmor8::control
