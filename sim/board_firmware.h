// The Velmor8 board running its current (or old) firmware: the command endpoint that turns
// packets into I2C writes and reads of the DAC and the clock generator, the reply endpoint
// that holds the newest reply, the stream endpoint, and endpoint 0 with the standard
// descriptors and the firmware version text.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "link/usb_identities.h"
#include "sim/board_options.h"
#include "sim/clock_generator.h"
#include "sim/dac_model.h"
#include "sim/emulated_device.h"
#include "sim/stream_sink.h"
#include "sim/usb_descriptors.h"

namespace velmor8::sim {

inline constexpr std::uint8_t kCommandEndpoint = 0x01;  // interrupt OUT
inline constexpr std::uint8_t kReplyEndpoint = 0x81;    // interrupt IN
inline constexpr std::uint8_t kStreamEndpoint = 0x02;   // bulk OUT

inline constexpr std::uint8_t kProductStringIndex = 2;
inline constexpr std::uint8_t kVersionStringIndex = 3;
inline constexpr std::uint8_t kSerialStringIndex = 4;

class BoardFirmware final : public EmulatedDevice {
public:
    // The default sink takes every stream transfer at once; a DrainingStreamSink plays them
    // at the clock's rate and decodes them, for the demo mode and the stream tests.
    explicit BoardFirmware(BoardOptions options = {}, std::shared_ptr<StreamSink> streamSink =
                                                          std::make_shared<AcceptingStreamSink>());

    link::DeviceDescriptorBytes DeviceDescriptor() const override;
    std::vector<link::EndpointDescriptor> Endpoints() const override;
    bool AccessDenied() const override { return m_options.accessDenied; }
    bool HeldElsewhere() const override { return m_options.heldElsewhere; }
    void PowerOn() override;
    void Submit(const std::shared_ptr<DeviceTransfer>& transfer) override;

    // What tests look at; safe from any thread.
    const BoardOptions& Options() const { return m_options; }
    DacRegisters DacRegisterContents() const;
    // The rate the clock generator now runs at, 0 while it is stopped.
    int ClockRate() const;
    // The reply a read of the reply endpoint would get now.
    std::optional<std::vector<std::uint8_t>> PendingReply() const;
    // Packets carried out without a reply and without I2C traffic (03 01, 03 FF FF, 02 FF,
    // and anything the firmware does not know), oldest first, since power-on.
    std::vector<std::vector<std::uint8_t>> OtherPackets() const;

private:
    void TakeCommands(DeviceTransfer& transfer);
    void AnswerReplyRead(DeviceTransfer& transfer);
    void AnswerControl(DeviceTransfer& transfer) const;
    // The firmware's handling of one packet; m_mutex is held.
    void CarryOut(std::span<const std::uint8_t> packet);
    void CarryOutRegisterPacket(std::span<const std::uint8_t> packet);
    void AnswerOffsetsRequest(std::span<const std::uint8_t> packet);

    const BoardOptions m_options;
    const StandardDescriptors m_descriptors;
    const std::shared_ptr<StreamSink> m_streamSink;

    // Guards everything below: the user-interface thread sends commands, a stream thread
    // streams and a test thread inspects, all at once.
    mutable std::mutex m_mutex;
    DacModel m_dac;
    ClockGenerator m_clock;
    std::optional<std::vector<std::uint8_t>> m_reply;
    std::vector<std::vector<std::uint8_t>> m_otherPackets;
    // Reads of the reply endpoint since the board was made, power-ons included, and whether
    // the endpoint is halted now.
    int m_replyReads = 0;
    bool m_replyHalted = false;
};

}  // namespace velmor8::sim
