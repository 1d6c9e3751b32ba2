// The board's clock generator settings per sample rate: the five values that change in the
// clock packet. The program sends them and the emulated board decodes them back, so both read
// this one table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace velmor8::link {

struct ClockSetting {
    int rateHz;
    std::uint8_t reg08;
    std::uint8_t reg11;
    std::uint8_t reg12;
    std::uint8_t reg0A;
    std::uint8_t reg13;  // the last pair of the packet; the first always writes 0 to 0x13
};

// Two registers that every rate writes with the same value.
inline constexpr std::uint8_t kClockFixed17 = 0x82;
inline constexpr std::uint8_t kClockFixed0E = 0x0A;

inline constexpr std::array<ClockSetting, 6> kClockTable{{
    {44100, 0x6E, 0x12, 0x0A, 0x37, 0x65},
    {48000, 0x6C, 0x03, 0x45, 0x36, 0x60},
    {88200, 0x37, 0x12, 0x0A, 0x37, 0x65},
    {96000, 0x36, 0x03, 0x45, 0x36, 0x60},
    {176400, 0x1E, 0x03, 0x46, 0x1E, 0x64},
    {192000, 0x1F, 0x0D, 0xF5, 0x1F, 0x60},
}};

// Whether the clock generator has a setting for the rate: a stream at any other rate stops
// the board's clock and plays nothing.
constexpr bool BoardClocksRate(int rateHz) {
    return std::ranges::any_of(
        kClockTable, [&](const ClockSetting& setting) { return setting.rateHz == rateHz; });
}

// The setting for a listed rate; a rate the table does not list gets all five values 0.
constexpr ClockSetting ClockSettingFor(int rateHz) {
    for (const ClockSetting& setting : kClockTable) {
        if (setting.rateHz == rateHz)
            return setting;
    }
    return ClockSetting{rateHz, 0, 0, 0, 0, 0};
}

}  // namespace velmor8::link
