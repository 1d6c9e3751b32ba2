// The benches' way to set the board's clocks for a stream at a rate, as the program does before
// it streams: the board model then plays the stream at that rate's byte rate.
#pragma once

#include "core/register_image.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::bench {

inline void SetBoardClocks(link::CUsbDevice& device, int rateHz) {
    core::ControlState control;
    testing::RecordingTimeSource time;
    testing::RecordingMessages messages;
    link::BoardProtocol protocol(control, time, messages);
    const auto& endpoints = device.Endpoints();
    protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
    protocol.SetBoardSampleRate(rateHz);
}

}  // namespace velmor8::bench
