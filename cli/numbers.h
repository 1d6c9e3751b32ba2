// Numbers as a command line gives them. Every parser takes the whole text or nothing: a
// sign, digit or suffix out of place, or a value too large to hold, is refused, never cut
// off or wrapped round.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmor8::cli {

// A whole number, decimal or hexadecimal after "0x", up to 2^32 - 1.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);

// A decimal number with an optional sign and at most `decimals` digits after the point,
// times 10^decimals: "-10.5" with one decimal is -105. Up to 10^15 in size.
std::optional<std::int64_t> ParseScaled(std::string_view text, int decimals);

}  // namespace velmor8::cli
