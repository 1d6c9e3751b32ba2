// The board of the fault scenarios, on the bus through a thin stand that can keep one chosen
// transfer from reaching the board: it stays pending, as on a cable that is coming out, until
// the test pulls the plug. So a test can unplug in the middle of exactly that transfer, even
// where the program does not wait between two of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "sim/board_firmware.h"
#include "sim/emulated_device.h"

namespace velmor8::testing {

class HoldingBoard final : public sim::EmulatedDevice {
public:
    explicit HoldingBoard(std::shared_ptr<sim::BoardFirmware> board) : m_board(std::move(board)) {}

    // The nth transfer on this endpoint from now on (1: the next) is kept pending.
    void KeepTransfer(std::uint8_t endpoint, int nth) {
        std::lock_guard lock(m_mutex);
        m_keep = Keep{endpoint, nth};
        m_kept = false;
    }
    // True once the chosen transfer is being kept; false when it did not come in time.
    bool WaitUntilKept(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_keptSignal.wait_for(lock, timeout, [this] { return m_kept; });
    }

    link::DeviceDescriptorBytes DeviceDescriptor() const override {
        return m_board->DeviceDescriptor();
    }
    std::vector<link::EndpointDescriptor> Endpoints() const override {
        return m_board->Endpoints();
    }
    bool AccessDenied() const override { return m_board->AccessDenied(); }
    void PowerOn() override { m_board->PowerOn(); }
    // The bus ends a kept transfer with NoDevice at the unplug: it holds it in flight.
    void Submit(const std::shared_ptr<sim::DeviceTransfer>& transfer) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_keep && m_keep->endpoint == transfer->Endpoint() && --m_keep->remaining == 0) {
                m_keep.reset();
                m_kept = true;
                m_keptSignal.notify_all();
                return;
            }
        }
        m_board->Submit(transfer);
    }

private:
    struct Keep {
        std::uint8_t endpoint;
        int remaining;
    };

    const std::shared_ptr<sim::BoardFirmware> m_board;
    // Guards everything below: the program's thread submits while the test thread waits.
    std::mutex m_mutex;
    std::condition_variable m_keptSignal;
    std::optional<Keep> m_keep;
    bool m_kept = false;
};

}  // namespace velmor8::testing
