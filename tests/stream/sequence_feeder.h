// A source for stream tests whose every block says which fill it came from: frame f of the
// block filled n-th holds S0 = n and S1 = f, the other samples derived from both. Any block
// read back from the board therefore names its fill, and a stale or torn block shows.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "stream/stream_feeder.h"
#include "stream/stream_format.h"

namespace velmor8::testing {

inline stream::Frame SequenceFrame(int fill, int frame) {
    return {fill,
            frame,
            ~fill,
            -frame,
            fill * 31 + frame,
            frame * 7 - fill,
            fill ^ 0x5A5A5A5A,
            INT_MIN + fill + frame};
}

inline std::vector<std::uint8_t> SequenceBlock(int fill, int sampleRate) {
    std::vector<std::uint8_t> block(stream::kStreamBlockBytes);
    std::span<std::uint8_t> rest(block);
    for (int f = 0; !rest.empty(); ++f)
        rest = stream::EncodeFrame(SequenceFrame(fill, f), sampleRate, rest);
    return block;
}

class SequenceFeeder final : public stream::StreamFeeder {
public:
    struct Options {
        int sourceBlocks = -1;  // the source ends with this many blocks; -1: it never ends
        int gateAt = -1;        // this fill waits at a gate until the test opens it
        // What a stop at the gate does: cut the block short (as a feeder that watches its
        // flag byte by byte) or fill it all the same (as one that looks only between blocks).
        bool stopInterruptsGatedBlock = true;
        std::chrono::microseconds pausePerBlock{0};  // a source slower than the board
    };

    SequenceFeeder(const stream::StreamState& state, const stream::SharedValue& running,
                   Options options)
        : m_state(state), m_running(running), m_options(options) {}

    Fill FillBlock(stream::StreamBlock block) override {
        const int fill = m_fills.load();
        if (fill == m_options.gateAt) {
            std::unique_lock lock(m_mutex);
            m_atGate = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_gateOpen; });
            if (m_options.stopInterruptsGatedBlock && !m_running.IsSet())
                return Fill::Interrupted;
        }
        if (m_options.pausePerBlock.count() > 0)
            std::this_thread::sleep_for(m_options.pausePerBlock);
        const int rate = m_state.StreamSampleRate.Load();
        std::span<std::uint8_t> rest(block);
        for (int f = 0; !rest.empty(); ++f)
            rest = stream::EncodeFrame(SequenceFrame(fill, f), rate, rest);
        m_fills.store(fill + 1);
        return fill + 1 == m_options.sourceBlocks ? Fill::Last : Fill::More;
    }

    void Finish() override {
        m_senderEndedBeforeFinish = m_state.SenderFinished.IsSet();
        m_feederFinishedBeforeFinish = m_state.FeederFinished.IsSet();
        ++m_finishes;
    }

    bool WaitAtGate(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_atGate; });
    }
    void OpenGate() {
        std::lock_guard lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }

    // Blocks filled completely so far.
    int Fills() const { return m_fills.load(); }
    // What Finish saw; read once the feeder has finished.
    int Finishes() const { return m_finishes.load(); }
    bool SenderEndedBeforeFinish() const { return m_senderEndedBeforeFinish; }
    bool FeederFinishedBeforeFinish() const { return m_feederFinishedBeforeFinish; }

private:
    const stream::StreamState& m_state;
    const stream::SharedValue& m_running;
    const Options m_options;
    std::atomic<int> m_fills = 0;
    std::atomic<int> m_finishes = 0;
    // Written by Finish on the feeder thread, read after FeederFinished is seen.
    bool m_senderEndedBeforeFinish = false;
    bool m_feederFinishedBeforeFinish = false;

    std::mutex m_mutex;  // guards the gate
    std::condition_variable m_changed;
    bool m_atGate = false;
    bool m_gateOpen = false;
};

}  // namespace velmor8::testing
