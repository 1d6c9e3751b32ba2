// The FX2's I2C master as its firmware sees it (I2CS, I2DAT, I2CTL), with the boot EEPROM
// at address 0x51 on the bus. Every byte moves at once: DONE is set by the time the firmware
// looks, which keeps the emulation quick and changes nothing for a program that waits for it.
// After a page write the part is busy for a few address polls, as a real write cycle is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/i2c_eeprom.h"

namespace velmor8::sim {

namespace i2cs {
inline constexpr std::uint8_t kStart = 0x80;
inline constexpr std::uint8_t kStop = 0x40;
inline constexpr std::uint8_t kLastRead = 0x20;
inline constexpr std::uint8_t kBusError = 0x04;
inline constexpr std::uint8_t kAck = 0x02;
inline constexpr std::uint8_t kDone = 0x01;
}  // namespace i2cs

inline constexpr std::uint8_t kEepromBusAddress = 0x51;

class I2cController {
public:
    // eeprom is nullptr when nobody but the pull-ups is on the bus.
    explicit I2cController(I2cEeprom* eeprom);

    // The bus comes up idle, and any write cycle has long ended.
    void PowerOn();

    std::uint8_t ReadStatus() const { return m_status; }
    void WriteStatus(std::uint8_t value);
    // Reading the data register hands over the byte received and, during a read that has
    // not ended, clocks in the next one.
    std::uint8_t ReadData();
    void WriteData(std::uint8_t value);
    std::uint8_t Control() const { return m_control; }
    void SetControl(std::uint8_t value) { m_control = value; }

    // From here on the EEPROM stores only this many more bytes (the cable comes out then);
    // no value lifts the limit.
    void LimitStores(std::optional<std::size_t> bytes) { m_storesLeft = bytes; }
    bool StoresUsedUp() const { return m_storesLeft && *m_storesLeft == 0; }

    // Power goes during the EEPROM's cycle-th write cycle from now on (1 = the next), which
    // it leaves torn as I2cEeprom::TornPageWrite says; no value lifts it. PowerWentOff tells
    // once it has happened.
    void CutPowerInWriteCycle(std::optional<int> cycle, std::uint64_t writtenBytes) {
        m_cutInCycle = cycle;
        m_tornWritten = writtenBytes;
    }
    bool PowerWentOff() const { return m_cutInCycle && *m_cutInCycle == 0; }

private:
    enum class Phase { Idle, Ignored, AddressHigh, AddressLow, Writing, Reading, LastRead };

    void Stop();
    void Finish(bool acknowledged);

    I2cEeprom* m_eeprom;
    std::uint8_t m_status = 0;
    std::uint8_t m_data = 0;
    std::uint8_t m_control = 0;
    bool m_startNext = false;  // the next byte written is an address
    Phase m_phase = Phase::Idle;
    std::uint16_t m_pointer = 0;  // the part's address pointer
    std::uint16_t m_writeStart = 0;
    std::vector<std::uint8_t> m_page;
    int m_busyPolls = 0;
    std::optional<std::size_t> m_storesLeft;
    std::optional<int> m_cutInCycle;  // counts down to 0, the cycle that is cut
    std::uint64_t m_tornWritten = 0;
};

}  // namespace velmor8::sim
