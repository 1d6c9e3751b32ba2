// The board's clock generator as the firmware writes it over I2C: a register file whose
// settings either give one of the board's sample rates or stop the clock.
#pragma once

#include <array>
#include <cstdint>

namespace velmor8::sim {

// Not thread-safe: the board firmware model guards it.
class ClockGenerator {
public:
    // All registers 0: the clock is stopped until it is programmed.
    void PowerOn();
    void Write(std::uint8_t reg, std::uint8_t value);
    // The rate the registers now give, in Hz; 0 when they match no row of the board's rate
    // table, which stops the clock.
    int SampleRate() const;

private:
    std::array<std::uint8_t, 256> m_registers{};
};

}  // namespace velmor8::sim
