// A 60-second 192 kHz stream through the emulated board, which plays it at the real byte rate,
// while every core also runs a busy thread of ordinary priority. It reports the underruns the
// board counted (goal: none) and the CPU time that the feeder and the sender took per second
// of audio, as a percentage of one core (goal: both together under 2).
//
// The emulated bus does part of its own work on the sender's thread: each stream transfer the
// sender submits is built, queued and handed to the board model inside the sender's call. That
// part is measured apart (the sender thread's CPU clock read before and after every stream
// submit) and reported as sender_emulator_pct; program_core_pct is the feeder and the sender
// without it, both_core_pct the honest total with it. The thread-switch counts show how often
// each thread slept and woke, and the load average what else the machine ran.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bench/board_clocks.h"
#include "bench/stream_meters.h"
#include "link/usb_device.h"
#include "platform/process_priority.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/stream_engine.h"

namespace {

using namespace velmor8;

constexpr int kRate = 192000;
// STREAM_BENCH_SECONDS shortens the measured stream, for a run under callgrind.
std::chrono::seconds MeasuredTime() {
    const char* seconds = std::getenv("STREAM_BENCH_SECONDS");
    return std::chrono::seconds(seconds ? std::max(1, std::atoi(seconds)) : 60);
}

// The CPU time that stream submits take inside the emulated bus, summed up; only the sender
// submits on the stream endpoint.
class EmulatorTime final : public bench::StreamSubmitObserver {
public:
    void BeforeSubmit() override { m_start = bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }
    void AfterSubmit() override {
        seconds.store(seconds.load(std::memory_order_relaxed) +
                          bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - m_start,
                      std::memory_order_relaxed);
    }

    // Written by the sender's thread only; read once the stream has ended.
    std::atomic<double> seconds = 0;

private:
    double m_start = 0;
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
        cpu.Note();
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

    bench::ThreadMeter cpu;

private:
    std::vector<std::int32_t> m_table;
    std::size_t m_position = 0;
};

void StreamOnBusyCores(benchmark::State& state) {
    for (auto _ : state) {
        const bench::BusyCores busy;
        // As the program does at start; the busy threads keep the priority they had.
        platform::RaiseProcessPriority();

        sim::EmulatedBus bus;
        bus.Trace().SetKeepInMemory(false);
        const auto sink = std::make_shared<bench::SenderWatchingSink>();
        bus.Plug(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, sink));
        EmulatorTime emulator;
        bench::MeteredBackend meteredBus(bus, emulator);
        link::CUsbDevice device(meteredBus);
        bench::SetBoardClocks(device, kRate);
        const auto& endpoints = device.Endpoints();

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
        const double loadBefore = bench::LoadAverage();
        const double feederBefore = feeder.cpu.Seconds();
        const double senderBefore = sink->sender.Seconds();
        const double emulatorBefore = emulator.seconds.load();
        const double feederSwitchesBefore = feeder.cpu.Switches();
        const double senderSwitchesBefore = sink->sender.Switches();
        std::this_thread::sleep_for(MeasuredTime());
        const sim::DrainCounts after = sink->board.Counts();
        const double feederCpu = feeder.cpu.Seconds() - feederBefore;
        const double senderCpu = sink->sender.Seconds() - senderBefore;
        const double emulatorCpu = emulator.seconds.load() - emulatorBefore;
        const double feederSwitches = feeder.cpu.Switches() - feederSwitchesBefore;
        const double senderSwitches = sink->sender.Switches() - senderSwitchesBefore;
        const double loadAfter = bench::LoadAverage();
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
        state.counters["sender_emulator_pct"] = 100.0 * emulatorCpu / audioSeconds;
        state.counters["program_core_pct"] =
            100.0 * (feederCpu + senderCpu - emulatorCpu) / audioSeconds;
        state.counters["both_core_pct"] = 100.0 * (feederCpu + senderCpu) / audioSeconds;
        state.counters["feeder_sleeps_per_s"] = feederSwitches / audioSeconds;
        state.counters["sender_sleeps_per_s"] = senderSwitches / audioSeconds;
        state.counters["load_before"] = loadBefore;
        state.counters["load_after"] = loadAfter;
    }
}

BENCHMARK(StreamOnBusyCores)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
