// The rows of the register list window: a header and one row per register, in decimal,
// hexadecimal and binary, with red marks for what changed since the row was last painted.
// The window paints what Row() answers; answering a register row counts as painting it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/register_image.h"

namespace velmor8::core {

inline constexpr int kRegisterListRows = 18;  // the header and registers 0 to 16

// Where each column starts, in pixels from the row's left edge, and the step between bits.
inline constexpr int kAddressColumnX = 5;
inline constexpr int kDecimalColumnX = 60;
inline constexpr int kHexColumnX = 120;
inline constexpr int kBinaryColumnX = 190;
inline constexpr int kBitStep = 7;

struct RegisterRow {
    bool hasText = false;  // a row without text is an empty white row
    std::string address;
    std::string decimal;
    std::string hex;
    bool valueRed = false;
    std::array<char, 8> bits{};  // bit 7 first
    std::array<bool, 8> bitRed{};
};

class RegisterListRows {
public:
    // At opening: what the image holds now counts as shown, so nothing starts red.
    void Reset(const RegisterImage& image);

    // Register row 1 to 17 (register row - 1). A row has text only while a board is
    // connected and its chip known, and then only for the registers that chip has; a row
    // without text keeps its last shown value.
    RegisterRow Row(int row, const ControlState& state, bool connected);

    std::int32_t LastShown(int row) const { return m_lastShown[static_cast<std::size_t>(row)]; }

private:
    // Entry n is the value last painted in row n; entry 0, the header's, is not used.
    std::array<std::int32_t, kRegisterListRows> m_lastShown{};
};

}  // namespace velmor8::core
