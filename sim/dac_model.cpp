/*
 * Gates each register access on the probe count and on the registers the chip kind has, and
 * inverts a faulty register only as it is read, so the stored value stays as written.
 */
#include "sim/dac_model.h"

namespace velmor8::sim {

DacModel::DacModel(DacKind kind, int answerFromProbe, std::optional<std::uint8_t> echoFaultRegister)
    : m_kind(kind), m_answerFromProbe(answerFromProbe), m_echoFaultRegister(echoFaultRegister) {}

void DacModel::PowerOn() {
    m_registers.fill(0);
    m_probesSeen = 0;
}

void DacModel::CountProbe() {
    ++m_probesSeen;
}

bool DacModel::Answers() const {
    if (m_kind == DacKind::None)
        return false;
    return m_answerFromProbe <= 1 || m_probesSeen >= m_answerFromProbe;
}

bool DacModel::Has(std::uint8_t reg) const {
    const int last = m_kind == DacKind::VmdB ? 16 : 15;
    return reg <= last;
}

void DacModel::Write(std::uint8_t reg, std::uint8_t value) {
    if (Answers() && Has(reg))
        m_registers[reg] = value;
}

std::uint8_t DacModel::ReadBack(std::uint8_t reg) const {
    if (!Answers() || !Has(reg))
        return 0;
    const std::uint8_t value = m_registers[reg];
    // An empty optional equals no register, so without a fault the value passes unchanged; with
    // one, 0x0F reads back as 0xF0.
    return reg == m_echoFaultRegister ? static_cast<std::uint8_t>(~value) : value;
}

}  // namespace velmor8::sim
