// Where the board puts the bytes of its stream endpoint. Kept behind this seam so that a sink
// which drains at the clock's byte rate and decodes the serial audio can take the place of
// the one here, without the firmware model changing.
#pragma once

#include <memory>

#include "sim/emulated_device.h"

namespace velmor8::sim {

// Called from the stream thread that submits; an implementation guards its own state.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    // Power arrived: forget whatever was queued or counted.
    virtual void PowerOn() = 0;
    // A packet to the clock generator was carried out; the clock now runs at this rate, 0 when
    // it is stopped. Called with the firmware's lock held, in the order of the packets, so an
    // implementation must not call back into the firmware.
    virtual void ClockProgrammed(int rateHz) = 0;
    // One bulk OUT transfer on the stream endpoint. The sink ends it, at once or later from
    // its own thread, when it has taken the bytes.
    virtual void Take(const std::shared_ptr<DeviceTransfer>& transfer) = 0;
};

// Takes every transfer whole at the moment it arrives, however fast the host sends.
class AcceptingStreamSink final : public StreamSink {
public:
    void PowerOn() override {}
    void ClockProgrammed(int) override {}
    void Take(const std::shared_ptr<DeviceTransfer>& transfer) override;
};

}  // namespace velmor8::sim
