// The board's USB bridge, an EZ-USB FX2(LP), as the host sees it: the chip's own request 0xA0
// that writes internal RAM and the CPU reset register (answered whatever runs), a boot
// EEPROM that survives power cycles, and what the chip becomes at power-on from that EEPROM:
//   - no EEPROM, or a first byte it does not know: the blank chip, 0x04B4/0x8613;
//   - a 0xC0 image: the chip's default device under the header's identifiers;
//   - a 0xC2 image naming 0x0908/0x7215 or 0x7211: the Velmor8 board firmware, with the
//     version its image carries (sim/board_firmware_image.h);
//   - a 0xC2 image naming anything else: firmware we do not model, under its identifiers.
// Once 0xA0 has loaded a program into RAM and released the CPU, the bridge's 8051 runs it:
// after the program has set RENUM, every request on endpoint 0 but 0xA0 goes to it through
// the chip's registers, so our RAM loader is tested by running its own code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/board_firmware.h"
#include "sim/board_options.h"
#include "sim/boot_image.h"
#include "sim/emulated_device.h"
#include "sim/fx2_registers.h"
#include "sim/i2c_controller.h"
#include "sim/i2c_eeprom.h"
#include "sim/mcs51_core.h"
#include "sim/stream_sink.h"
#include "sim/usb_descriptors.h"

namespace velmor8::sim {

inline constexpr std::uint8_t kRamLoadRequest = 0xA0;
inline constexpr std::uint16_t kCpucsAddress = 0xE600;

struct BridgeOptions {
    // No value: the board has no boot EEPROM at all.
    std::optional<EepromPart> eeprom = EepromPart::Lc128;
    // What the EEPROM holds from address 0 when the board is made; the rest is erased (0xFF).
    std::vector<std::uint8_t> eepromContent{};
    // A fault: this EEPROM cell stores every byte written to it inverted.
    std::optional<std::uint16_t> corruptEepromAddress = std::nullopt;
    // A fault: the cable comes out once this many bytes have gone into the EEPROM through
    // the loader; from then on every transfer ends with NoDevice until the next plug. It
    // happens once: plugged in again, the bridge works.
    std::optional<std::size_t> cablePulledAfterEepromBytes = std::nullopt;
    // A fault: power goes while the EEPROM carries out one of its write cycles, which it leaves
    // torn: byte k of that cycle's page write takes its new value only where bit k of
    // writtenBytes is set, and every other keeps what it held. The bridge is then off the bus
    // as after a pulled cable, once.
    struct PowerCut {
        int writeCycle = 1;  // 1 = the first write cycle since the bridge was made
        std::uint64_t writtenBytes = 0;
    };
    std::optional<PowerCut> powerCutInWriteCycle = std::nullopt;
    // A fault: the RAM byte at this address keeps every byte 0xA0 loads into it with its
    // lowest bit inverted, as a program image with one byte flipped would arrive.
    std::optional<std::uint16_t> flippedRamAddress = std::nullopt;
    // The board behind the bridge when its EEPROM boots the board firmware; the firmware
    // field follows the image's idProduct.
    BoardOptions board{};
    std::shared_ptr<StreamSink> streamSink = std::make_shared<AcceptingStreamSink>();
};

// What the bridge runs now.
enum class BridgeRuns {
    DefaultDevice,  // the chip's own default device: a blank part, or a 0xC0 image's identity
    BoardFirmware,  // the board firmware that Board() gives
    OtherFirmware,  // a 0xC2 image of firmware we do not model
    RamProgram,     // the program that 0xA0 loaded, with the CPU released
    HeldInReset,    // booted firmware that 0xA0 stopped by holding the CPU in reset
};

class Fx2Bridge final : public EmulatedDevice, private Mcs51Bus {
public:
    explicit Fx2Bridge(BridgeOptions options);

    link::DeviceDescriptorBytes DeviceDescriptor() const override;
    std::vector<link::EndpointDescriptor> Endpoints() const override;
    bool AccessDenied() const override { return m_options.board.accessDenied; }
    bool HeldElsewhere() const override { return m_options.board.heldElsewhere; }
    void PowerOn() override;
    void Submit(const std::shared_ptr<DeviceTransfer>& transfer) override;

    // What tests look at; safe from any thread.
    std::vector<std::uint8_t> EepromContent() const;  // empty without an EEPROM
    // The CPU runs the program that 0xA0 loaded into RAM.
    bool RunsRamProgram() const;
    bool CpuHeldInReset() const;
    // The board firmware booted at the last power-on, or nullptr.
    std::shared_ptr<BoardFirmware> Board() const;
    BridgeRuns Runs() const;
    // True once what the bridge booted no longer stands: a program loaded into RAM runs, or
    // the EEPROM holds other bytes than at power-on. Only a power cycle boots what it holds.
    bool NeedsPowerCycle() const;

private:
    enum class Program { None, Board, Ram, Unknown };

    void Boot();
    void LoadRam(DeviceTransfer& transfer);
    void WriteCpucs(std::uint8_t value, const link::SetupPacket& setup);
    // Runs the CPU until it is back waiting for the host, or gives up on a program that
    // never gets there.
    void Settle();
    // One control transfer carried out by the program in RAM, packet by packet.
    void ServeByProgram(DeviceTransfer& transfer);
    void PullCable();

    std::uint8_t ReadCode(std::uint16_t address) override;
    std::uint8_t ReadXdata(std::uint16_t address) override;
    void WriteXdata(std::uint16_t address, std::uint8_t value) override;
    // The byte array behind a 0xA0 range, or nullptr when the range is not RAM.
    std::uint8_t* RamAt(std::uint16_t address, std::size_t length);

    const BridgeOptions m_options;

    // Guards everything below: the downloader's thread programs while tests look.
    mutable std::mutex m_mutex;
    std::optional<I2cEeprom> m_eeprom;
    std::vector<std::uint8_t> m_bootedEeprom;  // what the EEPROM held at the last power-on
    I2cController m_i2c;
    std::optional<Fx2Registers> m_registers;  // new at every power-on
    Mcs51Core m_cpu;
    bool m_cablePulled = false;
    std::array<std::uint8_t, 0x4000> m_programRam{};
    std::array<std::uint8_t, 0x200> m_scratchRam{};
    std::uint8_t m_cpucs = 0;
    Program m_program = Program::None;
    std::optional<StandardDescriptors> m_defaultDevice;  // when no board firmware booted
    std::shared_ptr<BoardFirmware> m_board;
};

}  // namespace velmor8::sim
