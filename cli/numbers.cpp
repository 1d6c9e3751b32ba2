/*
 * Reads text digit by digit into integers, without floating point, so decimal fractions stay
 * exact. Both parsers share DigitValue and check their limit after every step, which keeps the
 * 64-bit value far from overflow; on the first thing out of place they return nothing.
 */
#include "cli/numbers.h"

namespace velmor8::cli {
namespace {

// A value within this limit, times ten plus a digit, still fits in 64 bits with ample room.
constexpr std::int64_t kLargestScaled = 1'000'000'000'000'000;

// Returns -1 for a character that is no digit in this base: 'a' is 10 in base 16 but refused in
// base 10.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

}  // namespace

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    int base = 10;
    // "0x" alone is not taken as a prefix; it is read as decimal and refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::int64_t> ParseScaled(std::string_view text, int decimals) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    int digits = 0;
    int fraction = -1;  // digits after the point, once one was seen
    for (const char c : text) {
        // A second point does not enter here and is refused below as no digit.
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        const int digit = DigitValue(c, 10);
        if (digit < 0 || (fraction >= 0 && ++fraction > decimals))
            return std::nullopt;
        value = value * 10 + digit;
        ++digits;
        if (value > kLargestScaled)
            return std::nullopt;
    }
    // Refuses text such as "-" or ".", which has no digits.
    if (digits == 0)
        return std::nullopt;
    // Fills up the missing decimals: "1.5" with three decimals arrives as 15 and becomes 1500.
    for (int k = fraction < 0 ? 0 : fraction; k < decimals; ++k) {
        value *= 10;
        if (value > kLargestScaled)
            return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace velmor8::cli
