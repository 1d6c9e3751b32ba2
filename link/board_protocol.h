// The command packets that the program exchanges with the board's firmware: register blocks
// for the DAC, single-register access, the chip probe, the channel offsets and the clock
// generator. Every wait goes through the time source and every message box through the
// message seam.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/register_image.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/usb_device.h"

namespace velmor8::link {

inline constexpr std::uint8_t kDacWrite = 0x90;
inline constexpr std::uint8_t kDacRead = 0x91;
inline constexpr std::uint8_t kClockGeneratorWrite = 0xD2;
inline constexpr const char* kI2cTransmitError = "I2C Transmit Error";
// The board's answer is checked from register 8 on; the volume registers' echo never is.
inline constexpr int kFirstEchoCheckedRegister = core::kAutomuteLevel;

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

// One (register, value) pair of a register packet.
struct RegisterValue {
    int index = 0;
    int value = 0;
    bool operator==(const RegisterValue&) const = default;
};

// The registers that the chip probe writes: 9 always, and 16, which only a VMD-B has.
inline constexpr std::array<int, 2> kProbedRegisters{core::kAutomuteTime, core::kVolumeConfig};

class BoardProtocol {
public:
    BoardProtocol(core::ControlState& state, core::TimeSource& time, core::UserMessages& messages);

    // The open board's endpoints; what the probe kept of the last board goes with them.
    void SetEndpoints(const BoardEndpoints& endpoints);
    // Called after every packet that writes DAC registers has gone out (a block, a packet of
    // pairs, a single register, the probe, the mute around a clock change), on the thread
    // that sent it; it must not send anything itself.
    void SetWriteListener(std::function<void()> listener) { m_writeListener = std::move(listener); }
    const BoardEndpoints& Endpoints() const { return m_endpoints; }

    // Called, on the thread of the operation, once a transfer to the open board has had to be
    // given up after its 10 s: the board is there but does not answer, and nothing more
    // reaches it (CUsbEndpoint::Transfer). The operation under way then ends sending nothing.
    void SetGiveUpHandler(std::function<void()> handler) { m_onGiveUp = std::move(handler); }

    // Registers 0 to 15 (0 to 16 on a VMD-B), then the echo check. Nothing without a board.
    // False when the echo differed, which the user has been told.
    bool SendRegisterBlock();
    // One register through the "Write" and "Read" buttons; the answer's address and data,
    // both 0 when no answer came.
    RegisterAccess WriteRegister(int address, int data);
    RegisterAccess ReadRegister(int address, int data);
    void WriteRegisterNoReply(int index, int value);
    // Which DAC answers the probe: kChipUnknown, kChipVmdA or kChipVmdB.
    int IdentifyChip();
    // The same probe, with registers 9 and 16 read before it and written back after it, so
    // that the DAC holds what it held before; without them no probe is made. They are written
    // back after every probe that may have reached the DAC: one it answered, and one whose
    // answer did not come. Where that write-back failed, the next probe reads nothing first
    // (the chip may hold the probe's values) and puts back what was read before the last.
    int IdentifyChipKeepingRegisters();
    // True when the last such probe's writes could not be taken back: the DAC may hold 0xAA
    // in register 9 and 0x55 in register 16.
    bool ProbeLeftItsValues() const { return m_probeLeftItsValues; }
    // One packet with these registers (at most 17) for the DAC, read or written, and its
    // reply: the value each register holds afterwards, in the order asked. Nothing when no
    // board is open or the reply does not answer every register asked.
    std::optional<std::vector<RegisterValue>> ReadRegisters(std::span<const int> indices);
    std::optional<std::vector<RegisterValue>> WriteRegisters(std::span<const RegisterValue> values);
    // Fills ChannelOffset; offsets that a short reply does not cover become 0. True when the
    // reply covered all eight.
    bool ReadChannelOffsets();
    // Programs the clock generator, with the DACs muted around the change. The user's own
    // "Mute DAC's" choice is the same afterwards.
    void SetBoardSampleRate(int rateHz);

private:
    long Send(const std::uint8_t* packet, long length);
    long ReadReply(std::uint8_t* buffer, long length);
    // Both run the endpoint's transfer through this, which tells the handler of a give-up.
    void Carry(CUsbEndpoint& endpoint, std::uint8_t* buffer, long& length);
    RegisterAccess AccessRegister(std::uint8_t command, int address, int data);
    void Written() const;
    // The chip probe: the chip, and whether a whole answer came.
    struct ProbeAnswer {
        int chip = core::kChipUnknown;
        bool answered = false;
    };
    ProbeAnswer Probe();
    std::optional<std::vector<RegisterValue>> ExchangePairs(std::uint8_t command,
                                                            std::span<const RegisterValue> pairs);

    core::ControlState& m_state;
    core::TimeSource& m_time;
    core::UserMessages& m_messages;
    BoardEndpoints m_endpoints;
    std::function<void()> m_writeListener;
    std::function<void()> m_onGiveUp;
    // Registers 9 and 16 of the open board as they were before its last probe whose values
    // were taken back (or before its first).
    std::optional<std::vector<RegisterValue>> m_beforeProbe;
    bool m_probeLeftItsValues = false;
};

}  // namespace velmor8::link
