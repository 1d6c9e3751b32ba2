#include "sim/draining_stream_sink.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

// How often the drain thread looks for transfers the host gave up on while the clock is
// stopped and nothing else wakes it.
constexpr auto kStoppedClockPoll = std::chrono::milliseconds(20);

std::chrono::nanoseconds PlayTime(std::size_t bytes, std::int64_t byteRate) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(
        std::uint64_t{bytes} * 1'000'000'000u / static_cast<std::uint64_t>(byteRate)));
}

}  // namespace

DrainingStreamSink::~DrainingStreamSink() {
    StopDrainThread();
    std::lock_guard lock(m_mutex);
    for (const Queued& queued : m_queue)
        queued.transfer->Fail(link::TransferStatus::NoDevice);
}

void DrainingStreamSink::PowerOn() {
    StopDrainThread();
    std::deque<Queued> dropped;
    {
        std::lock_guard lock(m_mutex);
        // Whatever is still queued came before the power went; the bus has ended it already.
        dropped.swap(m_queue);
        m_rateHz = 0;
        m_byteRate = 0;
        ++m_changes;
        ++m_stream;
        m_headStart.reset();
        m_timelineEnd = Clock::now();
        m_streamUnderWay = false;
        m_counts = DrainCounts{};
        m_heardStream = 0;
    }
    for (const Queued& queued : dropped)
        queued.transfer->Fail(link::TransferStatus::NoDevice);
    m_heard.Reset();
}

void DrainingStreamSink::ClockProgrammed(int rateHz) {
    {
        std::lock_guard lock(m_mutex);
        m_rateHz = rateHz;
        m_byteRate = StreamByteRate(rateHz);
        m_counts.rateHz = rateHz;
        ++m_changes;
        ++m_stream;
        m_headStart.reset();
        m_timelineEnd = Clock::now();
        m_streamUnderWay = false;
    }
    m_wake.notify_all();
}

void DrainingStreamSink::Take(const std::shared_ptr<DeviceTransfer>& transfer) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back({transfer, Clock::now()});
    if (m_threadRunning)
        return;
    // A drain thread that ran out of work has ended or is just ending, without the lock.
    if (m_thread.joinable())
        m_thread.join();
    m_threadRunning = true;
    m_thread = std::thread([this] { Drain(); });
}

DrainCounts DrainingStreamSink::Counts() const {
    std::lock_guard lock(m_mutex);
    DrainCounts counts = m_counts;
    counts.queued = m_queue.size();
    return counts;
}

bool DrainingStreamSink::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, timeout, [this] { return !m_threadRunning && m_queue.empty(); });
}

void DrainingStreamSink::StopDrainThread() {
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
}

void DrainingStreamSink::Drain() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        DropEndedBeforePlaying();
        if (m_queue.empty())
            break;
        const std::uint64_t changes = m_changes;
        const auto changed = [&] { return m_stopping || m_changes != changes; };
        if (m_byteRate == 0) {
            m_wake.wait_for(lock, kStoppedClockPoll, changed);
            continue;
        }
        if (!m_headStart)
            StartHead();
        const std::size_t length = m_queue.front().transfer->OutData().size();
        const Clock::time_point end = *m_headStart + PlayTime(length, m_byteRate);
        if (m_wake.wait_until(lock, end, changed))
            continue;

        // The last byte has played.
        const std::shared_ptr<DeviceTransfer> done = std::move(m_queue.front().transfer);
        m_queue.pop_front();
        m_headStart.reset();
        m_timelineEnd = end;
        // One that the host cancelled or the unplug ended while it played was not heard.
        const bool heard = !done->Ended();
        if (!heard)
            continue;
        // Counted and decoded before it completes, so that a host which sees it complete
        // finds it counted and heard.
        ++m_counts.transfersCompleted;
        m_counts.bytesConsumed += length;
        const std::uint64_t stream = m_stream;
        const int rateHz = m_rateHz;
        lock.unlock();
        if (stream != m_heardStream) {
            m_heard.BeginStream(rateHz);
            m_heardStream = stream;
        }
        m_heard.Hear(done->OutData());
        const bool completed = done->CompleteOut(length);
        lock.lock();
        // Cancelled or unplugged just as its last byte played: heard, but not completed.
        if (!completed)
            --m_counts.transfersCompleted;
    }
    m_threadRunning = false;
    m_wake.notify_all();
}

void DrainingStreamSink::StartHead() {
    const Queued& head = m_queue.front();
    Clock::time_point start = m_timelineEnd;
    if (head.arrived > m_timelineEnd) {
        if (m_streamUnderWay && CarriesSound(head.transfer->OutData())) {
            ++m_counts.underruns;
            m_counts.underrunTime +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(head.arrived - m_timelineEnd);
        }
        start = head.arrived;
    }
    m_streamUnderWay = true;
    m_headStart = start;
}

void DrainingStreamSink::DropEndedBeforePlaying() {
    // The transfer playing now stays until its last byte, whatever happened to it.
    const auto first = m_queue.begin() + (m_headStart ? 1 : 0);
    const auto kept = std::remove_if(first, m_queue.end(),
                                     [](const Queued& queued) { return queued.transfer->Ended(); });
    m_queue.erase(kept, m_queue.end());
}

}  // namespace velmor8::sim
