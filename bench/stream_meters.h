// What the stream programs in bench/ measure with and load the machine with: the CPU time of
// the stream's feeder and sender threads, the board that notes which thread hands it the
// stream, a backend that shows the sender's stream submits to an observer, busy threads that
// keep every core at work, and the load average.
#pragma once

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/usb_backend.h"
#include "sim/draining_stream_sink.h"
#include "stream/stream_feeder.h"

namespace velmor8::bench {

inline double ClockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time and the voluntary thread switches (sleeps) of one part a stream's thread plays,
// the feeder's or the sender's. The thread itself calls Note as it works; a playlist starts a
// new pair of threads for every track, so the time of the threads that played the part before
// stays in the sum. The time a thread spends after its last Note is not counted: for the
// threads measured here that is their short way out once the stream has ended.
class ThreadMeter {
public:
    // Called by the measured thread, which notes no other meter. Reading the thread's CPU
    // clock is a system call, and reading it for every block would add the meter's own cost
    // to the figure: a thread's first call, every kReadEvery-th call after it and a last
    // call read it, so at most kReadEvery - 1 blocks' work waits for the next reading.
    void Note(bool last = false) {
        static std::atomic<std::uint64_t> s_threads = 0;
        thread_local const std::uint64_t self = ++s_threads;
        thread_local const pid_t tid = gettid();
        thread_local std::uint64_t calls = 0;
        if (calls++ % kReadEvery != 0 && !last)
            return;
        const double now = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::lock_guard lock(m_mutex);
        if (self != m_thread) {
            m_earlierThreads += m_current;
            m_thread = self;
            m_tid = tid;
        }
        m_current = now;
    }
    // From any thread: the CPU seconds up to the measured threads' last Note.
    double Seconds() const {
        std::lock_guard lock(m_mutex);
        return m_earlierThreads + m_current;
    }
    // From any thread: the sleeps of the thread that noted last, while it lives.
    double Switches() const {
        pid_t tid = 0;
        {
            std::lock_guard lock(m_mutex);
            tid = m_tid;
        }
        std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(key))
                return std::stod(line.substr(key.size()));
        }
        return 0;
    }

private:
    static constexpr std::uint64_t kReadEvery = 32;

    // Note writes these on the measured thread; Seconds and Switches read them elsewhere.
    mutable std::mutex m_mutex;
    std::uint64_t m_thread = 0;  // which thread noted last; 0 before the first
    pid_t m_tid = 0;
    double m_earlierThreads = 0;
    double m_current = 0;
};

// A feeder measured on its own thread: the feeder the program uses, with a Note before each
// block and once more at the end.
class MeteredFeeder final : public stream::StreamFeeder {
public:
    MeteredFeeder(stream::StreamFeeder& feeder, ThreadMeter& meter)
        : m_feeder(feeder), m_meter(meter) {}

    Fill FillBlock(stream::StreamBlock block) override {
        m_meter.Note();
        return m_feeder.FillBlock(block);
    }
    void Finish() override {
        m_feeder.Finish();
        m_meter.Note(true);
    }

private:
    stream::StreamFeeder& m_feeder;
    ThreadMeter& m_meter;
};

// The board that plays at the real byte rate, noting which thread hands it the transfers:
// the emulated bus gives each one to the board inside the sender's submit.
class SenderWatchingSink final : public sim::StreamSink {
public:
    void PowerOn() override { board.PowerOn(); }
    void ClockProgrammed(int rateHz) override { board.ClockProgrammed(rateHz); }
    void Take(const std::shared_ptr<sim::DeviceTransfer>& transfer) override {
        sender.Note();
        board.Take(transfer);
    }

    sim::DrainingStreamSink board;
    ThreadMeter sender;
};

// Sees every submit on the stream endpoint, on the thread that makes it: the sender's.
class StreamSubmitObserver {
public:
    virtual ~StreamSubmitObserver() = default;
    virtual void BeforeSubmit() = 0;
    virtual void AfterSubmit() = 0;
};

// A device handle that shows its stream submits to an observer; everything else goes straight
// through.
class MeteredHandle final : public link::UsbDeviceHandle {
public:
    MeteredHandle(std::unique_ptr<link::UsbDeviceHandle> handle, std::uint8_t streamEndpoint,
                  StreamSubmitObserver& observer)
        : m_handle(std::move(handle)), m_streamEndpoint(streamEndpoint), m_observer(observer) {}

    link::DeviceDescriptorBytes DeviceDescriptor() const override {
        return m_handle->DeviceDescriptor();
    }
    std::string ProductName() override { return m_handle->ProductName(); }
    std::string SerialNumber() override { return m_handle->SerialNumber(); }
    std::vector<link::EndpointDescriptor> Endpoints() const override {
        return m_handle->Endpoints();
    }
    std::unique_ptr<link::PendingTransfer> Submit(std::uint8_t endpointAddress,
                                                  std::span<std::uint8_t> buffer) override {
        if (endpointAddress != m_streamEndpoint)
            return m_handle->Submit(endpointAddress, buffer);
        m_observer.BeforeSubmit();
        auto transfer = m_handle->Submit(endpointAddress, buffer);
        m_observer.AfterSubmit();
        return transfer;
    }
    std::unique_ptr<link::PendingTransfer> SubmitControl(const link::SetupPacket& setup,
                                                         std::span<std::uint8_t> buffer) override {
        return m_handle->SubmitControl(setup, buffer);
    }
    bool Gone() const override { return m_handle->Gone(); }

private:
    const std::unique_ptr<link::UsbDeviceHandle> m_handle;
    const std::uint8_t m_streamEndpoint;
    StreamSubmitObserver& m_observer;
};

// A backend whose handles are metered; for the board, whose stream endpoint is the third of
// its endpoint list (the handle lists them without endpoint 0).
class MeteredBackend final : public link::UsbBackend {
public:
    MeteredBackend(link::UsbBackend& backend, StreamSubmitObserver& observer)
        : m_backend(backend), m_observer(observer) {}

    int DeviceCount() override { return m_backend.DeviceCount(); }
    link::ListedDevice Listed(int index) override { return m_backend.Listed(index); }
    std::unique_ptr<link::UsbDeviceHandle> Open(int index, link::OpenFailure& failure) override {
        auto handle = m_backend.Open(index, failure);
        if (!handle)
            return handle;
        const std::uint8_t stream = handle->Endpoints().at(2).address;
        return std::make_unique<MeteredHandle>(std::move(handle), stream, m_observer);
    }
    void SetDeviceChangeCallback(std::function<void()> callback) override {
        m_backend.SetDeviceChangeCallback(std::move(callback));
    }

private:
    link::UsbBackend& m_backend;
    StreamSubmitObserver& m_observer;
};

// Threads that do nothing but compute, at ordinary priority; by default one per core.
class BusyCores {
public:
    explicit BusyCores(unsigned count = std::max(1u, std::thread::hardware_concurrency())) {
        for (; count > 0; --count) {
            m_threads.emplace_back([this] {
                std::uint64_t x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005u + 1442695040888963407u;
                m_result.fetch_add(x, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    std::size_t Count() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop = false;
    // Where the threads leave their sums, so that the compiler keeps their loops.
    std::atomic<std::uint64_t> m_result = 0;
    std::vector<std::thread> m_threads;
};

// The one-minute load average, or -1 where the system does not tell.
inline double LoadAverage() {
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

}  // namespace velmor8::bench
