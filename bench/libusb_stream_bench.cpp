// A 192 kHz tone through the real libusb backend to the board model behind the mocked Linux
// usbfs (tests/usbfs), which plays it at the real byte rate, for 30 seconds
// (LIBUSB_BENCH_SECONDS gives another length). It reports the underruns the board counted
// (goal: none) and the CPU time per second of audio, as a percentage of one core, of the
// program's three threads on the stream's way: the feeder, the sender and the libusb backend's
// event thread, which reaps the transfers (goal: under 3 together). Apart from them it reports
// the mock's own threads (umockdev's worker, which stands for the kernel), and the rest of the
// process (the board model's drain thread above all).
//
// The program's threads reach the mocked kernel through umockdev's preload library, whose
// every ioctl is a round trip over a socket to the worker, far dearer than a real kernel's: the
// CPU time spent inside ioctl calls is reported apart too (*_in_ioctl_pct, part of the thread's
// figure), and program_core_without_ioctl_pct is the program's three threads without it; with
// ioctls_per_audio_s and us_per_ioctl, the cost of a real kernel's ioctls can be put back.
//
// It needs umockdev's preload library, as the usbfs tests do:
//   umockdev-wrapper build/bench/libusb_stream_bench

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "bench/board_clocks.h"
#include "bench/stream_meters.h"
#include "link/libusb_backend.h"
#include "link/usb_device.h"
#include "platform/process_priority.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/stream_engine.h"
#include "stream/tone_feeder.h"
#include "tests/support/process_threads.h"
#include "tests/usbfs/backend_event_thread.h"
#include "tests/usbfs/mocked_usbfs.h"

namespace {

using namespace velmor8;

constexpr int kRate = 192000;
constexpr int kToneHz = 1000;

std::chrono::seconds MeasuredTime() {
    const char* seconds = std::getenv("LIBUSB_BENCH_SECONDS");
    return std::chrono::seconds(seconds ? std::max(1, std::atoi(seconds)) : 30);
}

// The time a thread has run, in seconds, from the scheduler's own count (nanoseconds); 0 for a
// thread that has ended.
double RunSeconds(pid_t thread) {
    std::ifstream schedstat("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds * 1e-9;
}

double RunSeconds(const std::set<pid_t>& threads) {
    double seconds = 0;
    for (pid_t thread : threads)
        seconds += RunSeconds(thread);
    return seconds;
}

// The CPU time that threads spent inside ioctl calls, and how many they made.
struct IoctlUse {
    double seconds = 0;
    long calls = 0;
};

// The ioctl use of every thread by its id; ioctl below adds to it.
struct IoctlTimes {
    std::mutex mutex;
    std::map<pid_t, IoctlUse> threads;

    IoctlUse Of(const std::set<pid_t>& these) {
        std::lock_guard lock(mutex);
        IoctlUse sum;
        for (pid_t thread : these) {
            sum.seconds += threads[thread].seconds;
            sum.calls += threads[thread].calls;
        }
        return sum;
    }
};

IoctlTimes& InIoctl() {
    static IoctlTimes times;
    return times;
}

// Notes the sender's CPU time on the thread that submits the stream.
class SenderTime final : public bench::StreamSubmitObserver {
public:
    void BeforeSubmit() override {
        meter.Note();
        thread = gettid();
    }
    void AfterSubmit() override {}

    bench::ThreadMeter meter;
    std::atomic<pid_t> thread = 0;
};

void StreamThroughLibusb(benchmark::State& state) {
    for (auto _ : state) {
        platform::RaiseProcessPriority();

        sim::EmulatedBus bus;
        bus.Trace().SetKeepInMemory(false);
        const auto sink = std::make_shared<sim::DrainingStreamSink>();
        bus.Plug(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, sink));
        std::set<pid_t> threads = testing::ThreadsOfThisProcess();
        const testing::usbfs::MockedUsbfs usbfs(bus);
        const std::set<pid_t> mock = testing::ThreadsStartedSince(threads);
        threads = testing::ThreadsOfThisProcess();
        link::LibusbBackend libusb;
        const std::set<pid_t> eventThread = testing::usbfs::BackendEventThreadSince(threads);

        SenderTime sender;
        bench::MeteredBackend metered(libusb, sender);
        link::CUsbDevice device(metered);
        bench::SetBoardClocks(device, kRate);
        const auto& endpoints = device.Endpoints();

        stream::StreamState streamState;
        streamState.StreamSampleRate.Store(kRate);
        stream::ToneSource tone;
        stream::FillToneTable(stream::ToneSource::Hold(tone)->table, kRate, kToneHz);
        stream::ToneFeeder toneFeeder(streamState, tone);
        bench::ThreadMeter feederMeter;
        bench::MeteredFeeder feeder(toneFeeder, feederMeter);
        stream::SharedValue running{1};
        stream::StreamEngine engine(streamState);
        engine.Start(feeder, running, *endpoints.at(3));

        // Measure the steady stream, from one ring's worth played on.
        while (sink->Counts().transfersCompleted < stream::kStreamBlockCount)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const sim::DrainCounts before = sink->Counts();
        const double loadBefore = bench::LoadAverage();
        const double feederBefore = feederMeter.Seconds();
        const double senderBefore = sender.meter.Seconds();
        const std::set<pid_t> senderThread{sender.thread.load()};
        const IoctlUse senderIoctlBefore = InIoctl().Of(senderThread);
        const IoctlUse eventsIoctlBefore = InIoctl().Of(eventThread);
        const double eventsBefore = RunSeconds(eventThread);
        const double mockBefore = RunSeconds(mock);
        const double processBefore = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(MeasuredTime());
        const sim::DrainCounts after = sink->Counts();
        const double feederCpu = feederMeter.Seconds() - feederBefore;
        const double senderCpu = sender.meter.Seconds() - senderBefore;
        const double eventsCpu = RunSeconds(eventThread) - eventsBefore;
        const IoctlUse senderIoctlAfter = InIoctl().Of(senderThread);
        const IoctlUse eventsIoctlAfter = InIoctl().Of(eventThread);
        const double senderIoctl = senderIoctlAfter.seconds - senderIoctlBefore.seconds;
        const double eventsIoctl = eventsIoctlAfter.seconds - eventsIoctlBefore.seconds;
        const long ioctls = senderIoctlAfter.calls - senderIoctlBefore.calls +
                            eventsIoctlAfter.calls - eventsIoctlBefore.calls;
        const double mockCpu = RunSeconds(mock) - mockBefore;
        const double processCpu = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        const double loadAfter = bench::LoadAverage();
        running.Set(false);
        engine.WaitUntilEnded();

        const double audioSeconds =
            static_cast<double>(after.bytesConsumed - before.bytesConsumed) / (kRate * 64.0);
        const double program = feederCpu + senderCpu + eventsCpu;
        state.counters["audio_s"] = audioSeconds;
        state.counters["underruns"] = static_cast<double>(after.underruns - before.underruns);
        state.counters["underrun_ms"] =
            std::chrono::duration<double, std::milli>(after.underrunTime - before.underrunTime)
                .count();
        state.counters["feeder_core_pct"] = 100.0 * feederCpu / audioSeconds;
        state.counters["sender_core_pct"] = 100.0 * senderCpu / audioSeconds;
        state.counters["event_thread_core_pct"] = 100.0 * eventsCpu / audioSeconds;
        state.counters["program_core_pct"] = 100.0 * program / audioSeconds;
        state.counters["sender_in_ioctl_pct"] = 100.0 * senderIoctl / audioSeconds;
        state.counters["event_thread_in_ioctl_pct"] = 100.0 * eventsIoctl / audioSeconds;
        state.counters["ioctls_per_audio_s"] = static_cast<double>(ioctls) / audioSeconds;
        state.counters["us_per_ioctl"] =
            ioctls > 0 ? 1e6 * (senderIoctl + eventsIoctl) / static_cast<double>(ioctls) : 0;
        state.counters["program_core_without_ioctl_pct"] =
            100.0 * (program - senderIoctl - eventsIoctl) / audioSeconds;
        state.counters["mock_core_pct"] = 100.0 * mockCpu / audioSeconds;
        state.counters["rest_core_pct"] = 100.0 * (processCpu - program - mockCpu) / audioSeconds;
        state.counters["load_before"] = loadBefore;
        state.counters["load_after"] = loadAfter;
    }
}

BENCHMARK(StreamThroughLibusb)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// Every ioctl of the process, timed on its thread's CPU clock on the way to umockdev's.
extern "C" int ioctl(int fd, unsigned long request, ...) {
    using IoctlFunction = int (*)(int, unsigned long, void*);
    static const auto next = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const double start = bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const int result = next(fd, request, argument);
    const double spent = bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    IoctlTimes& times = InIoctl();
    std::lock_guard lock(times.mutex);
    IoctlUse& use = times.threads[gettid()];
    use.seconds += spent;
    ++use.calls;
    return result;
}

int main(int argc, char** argv) {
    if (!testing::usbfs::UsbfsTestbed::InMockEnvironment()) {
        std::fprintf(stderr, "Start it under umockdev's preload library: umockdev-wrapper %s\n",
                     argv[0]);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
