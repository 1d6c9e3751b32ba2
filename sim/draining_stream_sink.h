// The board's stream endpoint as the real board drains it: queued transfers play one after
// another at the byte rate the clock generator was programmed to, in real time on the steady
// clock, and each one completes when its last byte has played. What played is decoded into
// HeardAudio.
//
// Timing. The transfers sit on one absolute timeline: a transfer starts when the one before it
// ended, or when it arrives if the board had nothing left by then, and takes its length
// divided by the byte rate. A drain thread that wakes late completes the overdue transfers at
// once and so catches up instead of drifting.
//
// Clock. While the clock is stopped the board takes nothing, as its FIFO does: transfers
// wait until a rate is programmed. A host that gives up on one (cancel), an unplug or a
// power-on ends it; the sink drops it and never completes it. Programming the clock, to any
// rate and also to the same one again, starts a new stream: the transfer being played starts
// over at the new rate, the decoder looks for a frame start afresh, a capture begins a new file.
//
// Underruns. Within a stream, a transfer that arrives after the board had played everything
// before it is an underrun; its count and the gap's length are kept. The wait before the first
// transfer after a programming is no underrun, nor is the silence after the last one (the
// board cannot tell a stream's end from a late host until something comes), nor a gap before
// a transfer of pure silence: nothing audible came late. The host sends such a block when it
// ends a stream, after everything before it has played.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/heard_audio.h"
#include "sim/stream_sink.h"

namespace velmor8::sim {

struct DrainCounts {
    // Transfers that played to their last byte and completed.
    std::uint64_t transfersCompleted = 0;
    // The bytes that played and went to the decoder; they include a transfer that the host
    // cancelled, or the unplug ended, just as its last byte played.
    std::uint64_t bytesConsumed = 0;
    std::uint64_t underruns = 0;
    std::chrono::nanoseconds underrunTime{0};
    // Transfers taken and not yet completed or dropped.
    std::size_t queued = 0;
    // The rate the sink drains at now; 0 while the clock is stopped.
    int rateHz = 0;
};

class DrainingStreamSink final : public StreamSink {
public:
    DrainingStreamSink() = default;
    // Ends the drain thread; transfers still queued end with NoDevice.
    ~DrainingStreamSink() override;
    DrainingStreamSink(const DrainingStreamSink&) = delete;
    DrainingStreamSink& operator=(const DrainingStreamSink&) = delete;

    // StreamSink
    void PowerOn() override;
    void ClockProgrammed(int rateHz) override;
    void Take(const std::shared_ptr<DeviceTransfer>& transfer) override;

    DrainCounts Counts() const;
    HeardAudio& Heard() { return m_heard; }
    // True once the sink holds no transfer and its drain thread has ended; false if that has
    // not happened within the timeout.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;

    struct Queued {
        std::shared_ptr<DeviceTransfer> transfer;
        Clock::time_point arrived;
    };

    // The drain thread's body; it ends when nothing is queued.
    void Drain();
    // Stops the drain thread and waits for it; m_mutex must not be held.
    void StopDrainThread();
    // m_mutex is held by these.
    void StartHead();
    void DropEndedBeforePlaying();

    HeardAudio m_heard;

    // Guards everything below. Take and ClockProgrammed come from the host's threads (through
    // the bus and the firmware), Counts from anyone, the drain thread plays the queue. The bus's
    // and the firmware's locks may be held when it is taken, and a transfer's own lock is taken
    // inside it, never the other way round.
    mutable std::mutex m_mutex;
    // Wakes the drain thread on a clock change, power-on or stop; WaitUntilIdle on its end.
    mutable std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    int m_rateHz = 0;
    std::int64_t m_byteRate = 0;
    // Counts clock programmings and power-ons, so that the drain thread sees that one came.
    std::uint64_t m_changes = 0;
    // Counts streams; each transfer is heard as part of the stream it completed in.
    std::uint64_t m_stream = 0;
    // When the transfer at the front began to play; unset until it has.
    std::optional<Clock::time_point> m_headStart;
    // When the last byte played so far ended, or the clock was programmed.
    Clock::time_point m_timelineEnd{};
    // A transfer has played since the clock was programmed, so a gap now is an underrun.
    bool m_streamUnderWay = false;
    DrainCounts m_counts;
    bool m_stopping = false;
    bool m_threadRunning = false;
    std::thread m_thread;

    // The stream whose bytes HeardAudio decodes now. Only the drain thread reads and writes it
    // while it runs; PowerOn resets it after the thread has ended.
    std::uint64_t m_heardStream = 0;
};

}  // namespace velmor8::sim
