// A 60-second 192 kHz stream through the emulated board, which plays it at the real byte rate,
// while every core also runs a busy thread of ordinary priority. It reports the underruns the
// board counted (goal: none) and the CPU time that the feeder and the sender took per second
// of audio, as a percentage of one core (goal: both together under 2).

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "core/register_image.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "platform/process_priority.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/stream_engine.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace {

using namespace velmor8;

constexpr int kRate = 192000;
constexpr auto kMeasured = std::chrono::seconds(60);

// The CPU time of the first thread that calls Capture; a stream thread is measured from its
// own calls into this bench.
class ThreadCpuClock {
public:
    void Capture() {
        std::call_once(m_once, [this] { pthread_getcpuclockid(pthread_self(), &m_clock); });
    }
    double Seconds() const {
        timespec now{};
        clock_gettime(m_clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

private:
    std::once_flag m_once;
    clockid_t m_clock{};
};

// The real-time board, noting which thread hands it the transfers: the sender's.
class SenderWatchingSink final : public sim::StreamSink {
public:
    void PowerOn() override { board.PowerOn(); }
    void ClockProgrammed(int rateHz) override { board.ClockProgrammed(rateHz); }
    void Take(const std::shared_ptr<sim::DeviceTransfer>& transfer) override {
        sender.Capture();
        board.Take(transfer);
    }

    sim::DrainingStreamSink board;
    ThreadCpuClock sender;
};

// A feeder doing what the tone's does: a cosine table on all eight channels, frame by frame.
class ToneFeeder final : public stream::StreamFeeder {
public:
    ToneFeeder() : m_table(9600) {
        for (std::size_t i = 0; i < m_table.size(); ++i) {
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / 96.0;
            m_table[i] = static_cast<std::int32_t>(std::cos(phase) * 2147483646.0);
        }
    }
    Fill FillBlock(stream::StreamBlock block) override {
        cpu.Capture();
        std::span<std::uint8_t> rest(block);
        while (!rest.empty()) {
            stream::Frame frame;
            frame.fill(m_table[m_position]);
            if (++m_position == m_table.size())
                m_position = 0;
            rest = stream::EncodeFrame(frame, kRate, rest);
        }
        return Fill::More;
    }
    void Finish() override {}

    ThreadCpuClock cpu;

private:
    std::vector<std::int32_t> m_table;
    std::size_t m_position = 0;
};

// One thread per core that does nothing but compute, at ordinary priority.
class BusyCores {
public:
    BusyCores() {
        for (unsigned n = std::max(1u, std::thread::hardware_concurrency()); n > 0; --n) {
            m_threads.emplace_back([this] {
                std::uint64_t x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005u + 1442695040888963407u;
                benchmark::DoNotOptimize(x);
            });
        }
    }
    ~BusyCores() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
};

void StreamOnBusyCores(benchmark::State& state) {
    for (auto _ : state) {
        const BusyCores busy;
        // As the program does at start; the busy threads keep the priority they had.
        platform::RaiseProcessPriority();

        sim::EmulatedBus bus;
        bus.Trace().SetKeepInMemory(false);
        const auto sink = std::make_shared<SenderWatchingSink>();
        bus.Plug(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, sink));
        link::CUsbDevice device(bus);
        core::ControlState control;
        testing::RecordingTimeSource time;
        testing::RecordingMessages messages;
        link::BoardProtocol protocol(control, time, messages);
        const auto& endpoints = device.Endpoints();
        protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
        protocol.SetBoardSampleRate(kRate);

        stream::StreamState streamState;
        streamState.StreamSampleRate.Store(kRate);
        stream::SharedValue running{0};
        ToneFeeder feeder;
        stream::StreamEngine engine(streamState);
        engine.Start(feeder, running, *endpoints.at(3));

        // Measure the steady stream, from one ring's worth played on.
        while (sink->board.Counts().transfersCompleted < stream::kStreamBlockCount)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const sim::DrainCounts before = sink->board.Counts();
        const double feederBefore = feeder.cpu.Seconds();
        const double senderBefore = sink->sender.Seconds();
        std::this_thread::sleep_for(kMeasured);
        const sim::DrainCounts after = sink->board.Counts();
        const double feederCpu = feeder.cpu.Seconds() - feederBefore;
        const double senderCpu = sink->sender.Seconds() - senderBefore;
        running.Set(false);
        engine.WaitUntilEnded();

        const double audioSeconds =
            static_cast<double>(after.bytesConsumed - before.bytesConsumed) / (kRate * 64.0);
        state.counters["audio_s"] = audioSeconds;
        state.counters["underruns"] = static_cast<double>(after.underruns - before.underruns);
        state.counters["underrun_ms"] =
            std::chrono::duration<double, std::milli>(after.underrunTime - before.underrunTime)
                .count();
        state.counters["feeder_core_pct"] = 100.0 * feederCpu / audioSeconds;
        state.counters["sender_core_pct"] = 100.0 * senderCpu / audioSeconds;
        state.counters["both_core_pct"] = 100.0 * (feederCpu + senderCpu) / audioSeconds;
    }
}

BENCHMARK(StreamOnBusyCores)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
