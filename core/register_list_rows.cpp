#include "core/register_list_rows.h"

#include <cstdio>

namespace velmor8::core {

void RegisterListRows::Reset(const RegisterImage& image) {
    for (int reg = 0; reg < kRegisterCount; ++reg)
        m_lastShown[static_cast<std::size_t>(reg + 1)] = image[static_cast<std::size_t>(reg)];
}

RegisterRow RegisterListRows::Row(int row, const ControlState& state, bool connected) {
    RegisterRow result;
    const int reg = row - 1;
    if (!connected || state.ChipType == kChipUnknown || reg < 0 ||
        reg >= RegistersSent(state.ChipType))
        return result;

    const std::int32_t value = state.RegisterImage[static_cast<std::size_t>(reg)];
    std::int32_t& shown = m_lastShown[static_cast<std::size_t>(row)];
    char text[16];
    result.hasText = true;
    result.address = std::to_string(reg);
    result.decimal = std::to_string(value);
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value));
    result.hex = text;
    result.valueRed = value != shown;
    for (int k = 0; k < 8; ++k) {
        const int bit = 7 - k;
        const std::size_t i = static_cast<std::size_t>(k);
        result.bits[i] = ((value >> bit) & 1) != 0 ? '1' : '0';
        result.bitRed[i] = ((value ^ shown) >> bit & 1) != 0;
    }
    shown = value;
    return result;
}

}  // namespace velmor8::core
