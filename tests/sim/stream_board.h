// A world for the stream sink tests: one current board on the emulated bus whose stream
// endpoint drains at the clock's rate, opened as the program opens it, and the host's side of
// the stream transfers.
#pragma once

#include <deque>
#include <memory>

#include "link/clock_table.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "tests/sim/transfer_helpers.h"

namespace velmor8::sim::testing {

struct StreamBoard {
    StreamBoard() : board(std::make_shared<BoardFirmware>(BoardOptions{}, sink)) {
        id = bus.Plug(board);
        OpenHandle();
    }

    void OpenHandle() {
        link::OpenFailure failure;
        handle = bus.Open(0, failure);
        EXPECT_NE(handle, nullptr);
    }

    // The clock packet as the program sends it, between its hold and release packets.
    void ProgramClock(int rateHz) {
        const link::ClockSetting s = link::ClockSettingFor(rateHz);
        Send(*handle, kCommandEndpoint, {0x03, 0xFF, 0xFF});
        Send(*handle, kCommandEndpoint,
             {0x12, 0xD2, 0x13, 0x00, 0x08, s.reg08, 0x11, s.reg11, 0x12, s.reg12, 0x17, 0x82, 0x0E,
              0x0A, 0x0A, s.reg0A, 0x13, s.reg13});
        Send(*handle, kCommandEndpoint, {0x02, 0xFF});
    }

    // Begins a transfer on the stream endpoint; the buffer stays with it.
    link::PendingTransfer& Stream(Bytes bytes) {
        Sent& sent = inFlight.emplace_back();
        sent.bytes = std::move(bytes);
        sent.transfer = handle->Submit(kStreamEndpoint, sent.bytes);
        return *sent.transfer;
    }

    struct Sent {
        Bytes bytes;
        std::unique_ptr<link::PendingTransfer> transfer;
    };

    EmulatedBus bus;
    std::shared_ptr<DrainingStreamSink> sink = std::make_shared<DrainingStreamSink>();
    std::shared_ptr<BoardFirmware> board;
    DeviceId id = 0;
    std::unique_ptr<link::UsbDeviceHandle> handle;
    std::deque<Sent> inFlight;
};

}  // namespace velmor8::sim::testing
