// Device strings on their way to a terminal: what a hostile product or version string holds
// comes out as escapes, and ordinary text, UTF-8 included, as it is.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace velmor8::cli {
namespace {

TEST(PrintableText, ControlCharactersComeOutEscapedAndTextAsItIs) {
    struct Case {
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {"Velmor8", "Velmor8"},
        {"1.0 demo", "1.0 demo"},
        // A window title set, a colour changed, a line forged.
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a\x1B[31mred", "a\\x1B[31mred"},
        {"Velmor8\n0  0908:7215  board firmware", "Velmor8\\n0  0908:7215  board firmware"},
        {"\r\t\x7F", "\\r\\t\\x7F"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        // The backslash itself, so that nothing printed reads as an escape it is not.
        {"C:\\x1B", "C:\\\\x1B"},
        // UTF-8 stays; a C1 control (CSI, U+009B) is escaped, as is a byte that is no UTF-8.
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"\xC2\x9B"
         "31m",
         "\\u009B31m"},
        {"\x9B"
         "31m",
         "\\x9B31m"},
        {"\xC3", "\\xC3"},
        {"\xC0\x80", "\\xC0\\x80"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintableText(c.text), c.printed) << c.printed;
}

}  // namespace
}  // namespace velmor8::cli
