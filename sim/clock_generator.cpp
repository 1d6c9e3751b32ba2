#include "sim/clock_generator.h"

#include "link/clock_table.h"

namespace velmor8::sim {
void ClockGenerator::PowerOn() {
    m_registers.fill(0);
}

void ClockGenerator::Write(std::uint8_t reg, std::uint8_t value) {
    m_registers[reg] = value;
}

int ClockGenerator::SampleRate() const {
    // Without the two fixed registers the clock does not run, whatever the others say.
    if (m_registers[0x17] != link::kClockFixed17 || m_registers[0x0E] != link::kClockFixed0E) {
        return 0;
    }
    for (const link::ClockSetting& setting : link::kClockTable) {
        if (m_registers[0x08] == setting.reg08 && m_registers[0x11] == setting.reg11 &&
            m_registers[0x12] == setting.reg12 && m_registers[0x0A] == setting.reg0A &&
            m_registers[0x13] == setting.reg13) {
            return setting.rateHz;
        }
    }
    return 0;
}

}  // namespace velmor8::sim
