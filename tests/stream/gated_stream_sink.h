// A board for stream tests that takes a stream transfer only when the test lets it: each
// waits, in arrival order, until an allowance or Open hands it over whole. So a test knows
// exactly how far the sender has got and where it waits.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "sim/stream_sink.h"

namespace velmor8::testing {

class GatedStreamSink final : public sim::StreamSink {
public:
    void PowerOn() override {
        std::lock_guard lock(m_mutex);
        m_waiting.clear();
    }
    void ClockProgrammed(int) override {}
    void Take(const std::shared_ptr<sim::DeviceTransfer>& transfer) override {
        std::lock_guard lock(m_mutex);
        if (m_open || m_allowance > 0) {
            if (!m_open)
                --m_allowance;
            Complete(*transfer);
            return;
        }
        m_waiting.push_back(transfer);
        m_changed.notify_all();
    }

    // Takes the next count transfers: those that wait now first, then those that arrive.
    // Transfers are taken under the lock, so a later arrival never overtakes one that waits.
    void Allow(std::size_t count) {
        std::lock_guard lock(m_mutex);
        DropEnded();
        m_allowance += count;
        while (m_allowance > 0 && !m_waiting.empty()) {
            TakeFirst();
            --m_allowance;
        }
    }

    // From now on the board moves at most this many bytes of each transfer it takes.
    void MoveAtMost(std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_moveAtMost = bytes;
    }

    // Takes everything that waits and, from now on, every transfer as it arrives.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        while (!m_waiting.empty())
            TakeFirst();
    }

    // Until exactly this many transfers wait. Polls, since a transfer that the host cancels
    // stops waiting without telling the sink.
    bool WaitUntilWaiting(std::size_t count,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock lock(m_mutex);
        for (;;) {
            DropEnded();
            if (m_waiting.size() == count)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

private:
    void TakeFirst() {
        const std::shared_ptr<sim::DeviceTransfer> transfer = m_waiting.front();
        m_waiting.pop_front();
        Complete(*transfer);
    }
    void Complete(sim::DeviceTransfer& transfer) {
        transfer.CompleteOut(std::min(transfer.OutData().size(), m_moveAtMost));
    }

    // Transfers the host cancelled or lost to an unplug no longer wait.
    void DropEnded() {
        std::erase_if(m_waiting, [](const auto& transfer) { return transfer->Ended(); });
    }

    std::mutex m_mutex;  // guards everything below; Take runs on the sender's thread
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<sim::DeviceTransfer>> m_waiting;
    std::size_t m_allowance = 0;
    std::size_t m_moveAtMost = SIZE_MAX;
    bool m_open = false;
};

}  // namespace velmor8::testing
