// The DAC on the board as the firmware reaches it over I2C: a VMD-A with registers 0 to 15,
// a VMD-B that also has register 16, or no chip at all. A chip may start answering only late
// (it then ignores everything until a given probe), and one register may read back wrong.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace velmor8::sim {

enum class DacKind { VmdA, VmdB, None };

inline constexpr int kDacRegisterCount = 17;
using DacRegisters = std::array<std::uint8_t, kDacRegisterCount>;

// Not thread-safe: the board firmware model guards it.
class DacModel {
public:
    // answerFromProbe: the chip answers from the Nth probe on; 1 or less answers at once.
    // echoFaultRegister: this register reads back with every bit inverted.
    DacModel(DacKind kind, int answerFromProbe, std::optional<std::uint8_t> echoFaultRegister);

    // All registers 0, no probe seen.
    void PowerOn();
    // The firmware got the probe packet; counts before its writes are carried out.
    void CountProbe();
    bool Answers() const;

    // Ignored by a chip that does not answer and for a register the chip lacks.
    void Write(std::uint8_t reg, std::uint8_t value);
    // What the firmware reads back: 0 from a silent chip or for a register it lacks.
    std::uint8_t ReadBack(std::uint8_t reg) const;
    // What the chip holds; entry 16 stays 0 on a VMD-A.
    const DacRegisters& Registers() const { return m_registers; }

private:
    bool Has(std::uint8_t reg) const;

    const DacKind m_kind;
    const int m_answerFromProbe;
    const std::optional<std::uint8_t> m_echoFaultRegister;
    DacRegisters m_registers{};
    int m_probesSeen = 0;
};

}  // namespace velmor8::sim
