#include "cli/terminal_text.h"

#include <cstdio>

namespace velmor8::cli {
namespace {

std::string Escaped(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the UTF-8 sequence at the start of rest and the code point it encodes; 0 when
// it is no well-formed sequence (stray continuation bytes, overlong forms, surrogates).
std::size_t Utf8Sequence(std::string_view rest, unsigned& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned lead = byte(0);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || rest.size() < length)
        return 0;
    codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// One character as it is printed: encoded is how it came.
std::string Shown(unsigned codePoint, std::string_view encoded) {
    switch (codePoint) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\\':
            return "\\\\";
        default:
            break;
    }
    if (codePoint < 0x20 || codePoint == 0x7F)
        return Escaped("\\x%02X", codePoint);
    if (codePoint >= 0x80 && codePoint < 0xA0)
        return Escaped("\\u%04X", codePoint);
    return std::string(encoded);
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string printable;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        unsigned codePoint = byte;
        std::size_t length = 1;
        if (byte >= 0x80) {
            length = Utf8Sequence(text.substr(i), codePoint);
            if (length == 0) {
                printable += Escaped("\\x%02X", byte);
                ++i;
                continue;
            }
        }
        printable += Shown(codePoint, text.substr(i, length));
        i += length;
    }
    return printable;
}

}  // namespace velmor8::cli
