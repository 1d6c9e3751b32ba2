/*
 * Keeps the chip's register window as plain bytes and gives effects to the few registers that need
 * them: USB flags, the endpoint 0 handshake and I2C, which is passed to its controller. Bridge and
 * program meet here: ReceiveSetup posts a request, the program sees it through Read and answers
 * through Write, and TakeInPacket or GiveOutPacket moves the data. The class takes no lock and
 * relies on the bridge's mutex.
 */
#include "sim/fx2_registers.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

constexpr std::uint16_t kUsbIrq = 0xE65D;
constexpr std::uint16_t kI2cStatus = 0xE678;
constexpr std::uint16_t kI2cData = 0xE679;
constexpr std::uint16_t kI2cControl = 0xE67A;
constexpr std::uint16_t kUsbControl = 0xE680;
constexpr std::uint16_t kEp0CountLow = 0xE68B;
constexpr std::uint16_t kEp0Status = 0xE6A0;
constexpr std::uint16_t kSetupData = 0xE6B8;
constexpr std::uint16_t kEp0Buffer = 0xE740;

constexpr std::uint8_t kRenumerate = 0x02;  // USBCS
constexpr std::uint8_t kHighSpeed = 0x80;   // USBCS: the board sits on a USB 2.0 port

}  // namespace

Fx2Registers::Fx2Registers(I2cController& i2c) : m_i2c(i2c) {
    At(kUsbControl) = kHighSpeed;
}

std::uint8_t Fx2Registers::Read(std::uint16_t address) {
    switch (address) {
        case kUsbIrq:
            // Polling with neither flag raised means the program has nothing left to do, which is
            // what ends the bridge's Settle loop.
            if ((m_usbIrq & (usbirq::kSetupData | usbirq::kBusReset)) == 0)
                m_firmwareWaiting = true;
            return m_usbIrq;
        case kEp0Status:
            return static_cast<std::uint8_t>(m_ep0Status | (m_ep0Busy ? kBusy : 0));
        case kI2cStatus:
            return m_i2c.ReadStatus();
        case kI2cData:
            return m_i2c.ReadData();
        case kI2cControl:
            return m_i2c.Control();
        default:
            return At(address);
    }
}

void Fx2Registers::Write(std::uint16_t address, std::uint8_t value) {
    switch (address) {
        case kUsbIrq:  // a flag clears when 1 is written to it
            // With flags 0x05, writing 0x01 leaves 0x04.
            m_usbIrq = static_cast<std::uint8_t>(m_usbIrq & ~value);
            return;
        case kEp0Status:
            // Writing 1 to this bit clears it and acknowledges the request, which lets the bridge
            // complete the transfer.
            if (value & kHandshakeNak) {
                m_ep0Status = static_cast<std::uint8_t>(m_ep0Status & ~kHandshakeNak);
                m_acknowledged = true;
            }
            // Unlike the bit above, the stall bit takes the written value, so a write without it
            // clears a stall.
            m_ep0Status = static_cast<std::uint8_t>((m_ep0Status & ~kStall) | (value & kStall));
            return;
        case kEp0CountLow:
            At(address) = value;
            // Writing the count arms endpoint 0, even with zero, so for an IN packet the program
            // has to fill the buffer first.
            m_ep0Busy = true;
            return;
        case kI2cStatus:
            m_i2c.WriteStatus(value);
            return;
        case kI2cData:
            m_i2c.WriteData(value);
            return;
        case kI2cControl:
            m_i2c.SetControl(value);
            return;
        default:
            if (address >= kSetupData && address < kSetupData + 8)
                return;  // the host's bytes, read-only
            At(address) = value;
            return;
    }
}

// Words are laid out low byte first: a wValue of 0x1234 is stored as 0x34, 0x12. The bytes go in
// through At because Write refuses this range.
void Fx2Registers::ReceiveSetup(const link::SetupPacket& setup) {
    const std::uint8_t bytes[8] = {setup.bmRequestType,
                                   setup.bRequest,
                                   static_cast<std::uint8_t>(setup.wValue & 0xFF),
                                   static_cast<std::uint8_t>(setup.wValue >> 8),
                                   static_cast<std::uint8_t>(setup.wIndex & 0xFF),
                                   static_cast<std::uint8_t>(setup.wIndex >> 8),
                                   static_cast<std::uint8_t>(setup.wLength & 0xFF),
                                   static_cast<std::uint8_t>(setup.wLength >> 8)};
    for (std::uint16_t i = 0; i < 8; ++i)
        At(static_cast<std::uint16_t>(kSetupData + i)) = bytes[i];
    m_usbIrq |= usbirq::kSetupData;
    // Replaces the whole status, so a stall, an armed packet or an acknowledgement of the previous
    // request cannot be taken for an answer to this one.
    m_ep0Status = kHandshakeNak;
    m_ep0Busy = false;
    m_acknowledged = false;
    m_firmwareWaiting = false;
}

std::span<const std::uint8_t> Fx2Registers::TakeInPacket() {
    m_ep0Busy = false;
    // The cap keeps an oversized count from reaching past the endpoint buffer. The span points
    // into the live registers, so the caller has to copy it before the program runs on.
    const std::size_t count = std::min<std::size_t>(At(kEp0CountLow), kEp0PacketSize);
    return std::span(m_bytes).subspan(kEp0Buffer - kRegistersStart, count);
}

void Fx2Registers::GiveOutPacket(std::span<const std::uint8_t> packet) {
    std::copy(packet.begin(), packet.end(), m_bytes.begin() + (kEp0Buffer - kRegistersStart));
    // Tells the program how many bytes arrived. Going through Write would arm the endpoint again.
    // The packet must not exceed kEp0PacketSize; the bridge cuts it to that.
    At(kEp0CountLow) = static_cast<std::uint8_t>(packet.size());
    m_ep0Busy = false;
}

bool Fx2Registers::Renumerated() const {
    return (m_bytes[kUsbControl - kRegistersStart] & kRenumerate) != 0;
}

}  // namespace velmor8::sim
