#include "sim/i2c_controller.h"

#include <algorithm>
#include <span>

namespace velmor8::sim {
namespace {

// Address polls that a page write cycle lasts: enough that a loader must poll, few enough
// to stay quick.
constexpr int kWriteCyclePolls = 3;
constexpr std::uint8_t kBusIdle = 0xFF;  // the pull-ups, with nobody driving the bus

}  // namespace

I2cController::I2cController(I2cEeprom* eeprom) : m_eeprom(eeprom) {}

void I2cController::PowerOn() {
    m_page.clear();  // a page under way when power went is never written
    Stop();
    m_status = 0;
    m_busyPolls = 0;
}

void I2cController::WriteStatus(std::uint8_t value) {
    // Only START, STOP and LASTRD are writable; the rest reports on the last byte.
    m_status = static_cast<std::uint8_t>((m_status & ~(i2cs::kStart | i2cs::kLastRead)) |
                                         (value & (i2cs::kStart | i2cs::kLastRead)));
    if (value & i2cs::kStart)
        m_startNext = true;
    if (value & i2cs::kStop)
        Stop();
}

void I2cController::Finish(bool acknowledged) {
    m_status =
        static_cast<std::uint8_t>((m_status & ~(i2cs::kStart | i2cs::kAck | i2cs::kBusError)) |
                                  i2cs::kDone | (acknowledged ? i2cs::kAck : 0));
}

void I2cController::WriteData(std::uint8_t value) {
    if (m_startNext) {
        m_startNext = false;
        const bool ours = m_eeprom && (value >> 1) == kEepromBusAddress;
        const bool busy = ours && m_busyPolls > 0;
        if (busy)
            --m_busyPolls;
        const bool acknowledged = ours && !busy;
        const bool read = (value & 1) != 0;
        m_page.clear();
        m_phase = !acknowledged ? Phase::Ignored : read ? Phase::Reading : Phase::AddressHigh;
        Finish(acknowledged);
        return;
    }
    switch (m_phase) {
        case Phase::AddressHigh:
            m_pointer = static_cast<std::uint16_t>(value << 8);
            m_phase = Phase::AddressLow;
            break;
        case Phase::AddressLow:
            m_pointer = static_cast<std::uint16_t>(m_pointer | value);
            m_writeStart = m_pointer;
            m_phase = Phase::Writing;
            break;
        case Phase::Writing:
            m_page.push_back(value);
            break;
        default:
            Finish(false);
            return;
    }
    Finish(true);
}

std::uint8_t I2cController::ReadData() {
    const std::uint8_t received = m_data;
    if (m_phase == Phase::Reading) {
        // The byte that LASTRD marks is not acknowledged, and the part sends no more.
        if (m_status & i2cs::kLastRead)
            m_phase = Phase::LastRead;
        m_data = m_eeprom->Read(m_pointer, 1)[0];
        m_pointer = static_cast<std::uint16_t>((m_pointer + 1) % m_eeprom->Size());
        Finish(true);
    } else if (m_phase == Phase::Ignored) {
        m_data = kBusIdle;
        Finish(false);
    }
    return received;
}

// A STOP right after data bytes starts the part's write cycle.
void I2cController::Stop() {
    if (m_phase == Phase::Writing && !m_page.empty() && !PowerWentOff()) {
        std::size_t count = m_page.size();
        if (m_storesLeft) {
            count = std::min(count, *m_storesLeft);
            *m_storesLeft -= count;
        }
        if (m_cutInCycle && --*m_cutInCycle == 0) {
            m_eeprom->TornPageWrite(m_writeStart, std::span(m_page).first(count), m_tornWritten);
        } else {
            m_eeprom->PageWrite(m_writeStart, std::span(m_page).first(count));
        }
        m_busyPolls = kWriteCyclePolls;
    }
    m_page.clear();
    m_phase = Phase::Idle;
    m_startNext = false;
    m_status = static_cast<std::uint8_t>(m_status & ~(i2cs::kStop | i2cs::kStart));
}

}  // namespace velmor8::sim
