// The FX2 registers in external data space (0xE600-0xE7FF) between the 8051 and the chip's
// USB side: endpoint 0's setup data, buffer, byte counts and BUSY, HSNAK and STALL bits, the
// USB interrupt requests, and the I2C controller. Registers our loader has no use for keep
// what was written to them. The firmware side reads and writes bytes; the USB side (the
// bridge, standing for the host) hands in SETUP packets and OUT data and takes IN data.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/usb_backend.h"
#include "sim/i2c_controller.h"

namespace velmor8::sim {

inline constexpr std::uint16_t kRegistersStart = 0xE600;
inline constexpr std::uint16_t kRegistersEnd = 0xE800;
inline constexpr std::size_t kEp0PacketSize = 64;

namespace usbirq {
inline constexpr std::uint8_t kSetupData = 0x01;  // SUDAV
inline constexpr std::uint8_t kBusReset = 0x10;   // URES
}  // namespace usbirq

class Fx2Registers {
public:
    explicit Fx2Registers(I2cController& i2c);

    // The firmware's side.
    std::uint8_t Read(std::uint16_t address);
    void Write(std::uint16_t address, std::uint8_t value);

    // The USB side. A SETUP lands in SETUPDAT, raises SUDAV, sets HSNAK and clears BUSY and
    // a stall, and the firmware sees it the next time it looks.
    void ReceiveSetup(const link::SetupPacket& setup);
    // True once the firmware has armed endpoint 0 by writing its byte count.
    bool Ep0Armed() const { return m_ep0Busy; }
    // The packet the firmware armed for the host; the buffer is the firmware's again.
    std::span<const std::uint8_t> TakeInPacket();
    // An OUT packet into the armed buffer, with its count in EP0BCL.
    void GiveOutPacket(std::span<const std::uint8_t> packet);
    // The firmware ended the status stage (HSNAK written) or refused the request (STALL).
    bool Acknowledged() const { return m_acknowledged; }
    bool Stalled() const { return (m_ep0Status & kStall) != 0; }
    // True once the firmware has read USBIRQ and found neither a SETUP nor a bus reset
    // waiting since this was last cleared: it has come back to waiting for the host.
    bool FirmwareWaiting() const { return m_firmwareWaiting; }
    void ClearFirmwareWaiting() { m_firmwareWaiting = false; }
    bool Renumerated() const;

private:
    static constexpr std::uint8_t kStall = 0x01;
    static constexpr std::uint8_t kBusy = 0x02;
    static constexpr std::uint8_t kHandshakeNak = 0x80;

    std::uint8_t& At(std::uint16_t address) { return m_bytes[address - kRegistersStart]; }

    I2cController& m_i2c;
    std::array<std::uint8_t, kRegistersEnd - kRegistersStart> m_bytes{};
    std::uint8_t m_usbIrq = 0;
    std::uint8_t m_ep0Status = 0;  // HSNAK and STALL; BUSY is m_ep0Busy
    bool m_ep0Busy = false;
    bool m_acknowledged = false;
    bool m_firmwareWaiting = false;
};

}  // namespace velmor8::sim
