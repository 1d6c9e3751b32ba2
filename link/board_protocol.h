// The command packets that the program exchanges with the board's firmware: register blocks
// for the DAC, single-register access, the chip probe, the channel offsets and the clock
// generator. Every wait goes through the time source and every message box through the
// message seam.
#pragma once

#include "core/register_image.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/usb_device.h"

namespace velmor8::link {

inline constexpr std::uint8_t kDacWrite = 0x90;
inline constexpr std::uint8_t kDacRead = 0x91;
inline constexpr std::uint8_t kClockGeneratorWrite = 0xD2;
inline constexpr const char* kI2cTransmitError = "I2C Transmit Error";

// The endpoints of the open board; all absent while no board is open.
struct BoardEndpoints {
    CUsbEndpoint* command = nullptr;
    CUsbEndpoint* reply = nullptr;
    CUsbEndpoint* stream = nullptr;
};

// What the "Address" and "Data" boxes show after a direct register access.
struct RegisterAccess {
    int address = 0;
    int data = 0;
};

class BoardProtocol {
public:
    BoardProtocol(core::ControlState& state, core::TimeSource& time,
                  core::UserMessages& messages);

    void SetEndpoints(const BoardEndpoints& endpoints) { m_endpoints = endpoints; }
    const BoardEndpoints& Endpoints() const { return m_endpoints; }

    // Registers 0 to 15 (0 to 16 on a VMD-B), then the echo check. Nothing without a board.
    void SendRegisterBlock();
    // One register through the "Write" and "Read" buttons; the answer's address and data,
    // both 0 when no answer came.
    RegisterAccess WriteRegister(int address, int data);
    RegisterAccess ReadRegister(int address, int data);
    void WriteRegisterNoReply(int index, int value);
    // Which DAC answers the probe: kChipUnknown, kChipVmdA or kChipVmdB.
    int IdentifyChip();
    // Fills ChannelOffset; offsets that a short reply does not cover become 0.
    void ReadChannelOffsets();
    // Programs the clock generator, with the DACs muted around the change. The user's own
    // "Mute DAC's" choice is the same afterwards.
    void SetBoardSampleRate(int rateHz);

private:
    long Send(const std::uint8_t* packet, long length);
    long ReadReply(std::uint8_t* buffer, long length);
    RegisterAccess AccessRegister(std::uint8_t command, int address, int data);

    core::ControlState& m_state;
    core::TimeSource& m_time;
    core::UserMessages& m_messages;
    BoardEndpoints m_endpoints;
};

}  // namespace velmor8::link
