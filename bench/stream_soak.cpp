// A long 192 kHz stream through the program's stream engine to the emulated board, which plays
// it at the real byte rate, while busy threads keep every core at work: a tone, or a playlist
// of WAV files made for the run, track after track. Once a minute and at the end it prints the
// audio played, the underruns the board counted, the CPU time the feeder and the sender took
// per second of audio (as a percentage of one core) and the resident memory, now and at its
// peak; and, to tell the machine's own hiccups from the program's, the CPU time the hypervisor
// took from the machine, the longest stall that a real-time thread saw, and the fewest blocks
// the feeder was ahead of the sender. It exits with 1 on any underrun, on any message the
// program would have shown, or when resident memory grew after the first minute by more than
// kGrowthToleranceKb; with 2 on a bad command line. It is run by hand, never as a test.
//
//   stream_soak [--minutes N] [--source tone|playlist] [--busy-threads N]
//
// The defaults are 10 minutes of the tone with one busy thread per core. The waits around a
// clock change are real, as in the program; between two tracks the board is silent while the
// next one's clock is set, which the board does not count as an underrun.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/stream_meters.h"
#include "core/register_image.h"
#include "core/time_source.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "platform/process_priority.h"
#include "platform/thread_priority.h"
#include "sim/board_firmware.h"
#include "sim/emulated_bus.h"
#include "stream/playlist_feeder.h"
#include "stream/sound_file.h"
#include "stream/stream_engine.h"
#include "stream/tone_feeder.h"
#include "tests/stream/test_wav_files.h"
#include "tests/support/recording_messages.h"
#include "tests/support/stolen_time.h"

namespace {

using namespace velmor8;

constexpr int kRate = 192000;
constexpr int kToneHz = 1000;
// The playlist: three stereo 24-bit tracks of half a minute each, played round and round.
constexpr int kTracks = 3;
constexpr int kTrackSeconds = 30;
// How much more resident memory than after the first minute still counts as not grown: a few
// pages that the allocator and the kernel hand out as they see fit.
constexpr long kGrowthToleranceKb = 1024;

enum class SourceKind { Tone, Playlist };

struct Options {
    int minutes = 10;
    SourceKind source = SourceKind::Tone;
    unsigned busyThreads = std::max(1u, std::thread::hardware_concurrency());
};

std::optional<int> ParseCount(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    if (argc % 2 == 0)
        return std::nullopt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        if (name == "--source" && (value == "tone" || value == "playlist")) {
            options.source = value == "tone" ? SourceKind::Tone : SourceKind::Playlist;
        } else if (name == "--minutes" && ParseCount(value).value_or(0) >= 2) {
            options.minutes = *ParseCount(value);
        } else if (name == "--busy-threads" && ParseCount(value)) {
            options.busyThreads = static_cast<unsigned>(*ParseCount(value));
        } else {
            return std::nullopt;
        }
    }
    return options;
}

struct Memory {
    long residentKb = 0;
    long peakKb = 0;
};

Memory ReadMemory() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            memory.residentKb = std::stol(line.substr(6));
        else if (line.starts_with("VmHWM:"))
            memory.peakKb = std::stol(line.substr(6));
    }
    return memory;
}

// A thread at the sender's priority that does nothing but sleep for a millisecond, again and
// again: how much longer than that it slept shows how long the machine itself stood still,
// a stall no priority of the program's could have helped against. Each time it wakes while a
// stream runs it also looks at the ring: how many filled blocks wait beyond the ones the
// sender has in flight. Where that fell to 0, the sender was waiting for the feeder.
class StallWatch {
public:
    explicit StallWatch(const stream::StreamState& state)
        : m_thread([this, &state] {
              platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
              using Clock = std::chrono::steady_clock;
              while (!m_stop.load(std::memory_order_relaxed)) {
                  const Clock::time_point before = Clock::now();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const auto late = std::chrono::duration_cast<std::chrono::microseconds>(
                                        Clock::now() - before - std::chrono::milliseconds(1))
                                        .count();
                  if (late > m_longestUs.load(std::memory_order_relaxed))
                      m_longestUs.store(late, std::memory_order_relaxed);
                  if (state.StreamGo.IsSet()) {
                      const int filled =
                          stream::kStreamBlockCount -
                          stream::FreeBlocks(state.WriteIndex.Load(), state.ReadIndex.Load());
                      const int ahead = std::max(0, filled - stream::kSenderSlots);
                      if (ahead < m_fewestAhead.load(std::memory_order_relaxed))
                          m_fewestAhead.store(ahead, std::memory_order_relaxed);
                  }
              }
          }) {}
    ~StallWatch() {
        m_stop = true;
        m_thread.join();
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // The longest oversleep since the last call, in milliseconds.
    double TakeLongestMs() { return static_cast<double>(m_longestUs.exchange(0)) / 1000.0; }
    // The fewest blocks the feeder was ahead of the sender's window since the last call.
    int TakeFewestAhead() { return m_fewestAhead.exchange(kNoneSeen); }

private:
    static constexpr int kNoneSeen = stream::kStreamBlockCount;

    std::atomic<bool> m_stop = false;
    // Written by the watching thread, read and reset by the main thread.
    std::atomic<std::int64_t> m_longestUs = 0;
    std::atomic<int> m_fewestAhead = kNoneSeen;
    std::thread m_thread;
};

// The board on the emulated bus, opened as the program opens it, with its clock programmed
// through the board protocol with the program's real waits.
struct BoardWorld {
    BoardWorld() {
        // A trace kept in memory would grow with every transfer.
        bus.Trace().SetKeepInMemory(false);
        const auto& endpoints = device.Endpoints();
        protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
    }

    link::CUsbEndpoint& StreamEndpoint() { return *device.Endpoints().at(3); }

    sim::EmulatedBus bus;
    const std::shared_ptr<bench::SenderWatchingSink> sink =
        std::make_shared<bench::SenderWatchingSink>();
    const sim::DeviceId id =
        bus.Plug(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, sink));
    link::CUsbDevice device{bus};
    core::ControlState control;
    core::SystemTimeSource time;
    testing::RecordingMessages messages;
    link::BoardProtocol protocol{control, time, messages};
    stream::StreamState state;
    stream::SharedValue running{0};
    stream::StreamEngine engine{state};
    bench::ThreadMeter feederMeter;
};

// What plays: Start begins the stream; Serve, called often on the main thread, does what the
// window would do between tracks.
class SoakSource {
public:
    virtual ~SoakSource() = default;
    virtual void Start() = 0;
    virtual void Serve() {}
    virtual std::string Played() const { return ""; }
};

class ToneSoak final : public SoakSource {
public:
    explicit ToneSoak(BoardWorld& world) : m_world(world) {}

    void Start() override {
        stream::FillToneTable(stream::ToneSource::Hold(m_tone)->table, kRate, kToneHz);
        m_world.state.StreamSampleRate.Store(kRate);
        m_world.protocol.SetBoardSampleRate(kRate);
        m_world.engine.Start(m_metered, m_world.running, m_world.StreamEndpoint());
    }

private:
    BoardWorld& m_world;
    stream::ToneSource m_tone;
    stream::ToneFeeder m_feeder{m_world.state, m_tone};
    bench::MeteredFeeder m_metered{m_feeder, m_world.feederMeter};
};

// Each track is opened and read as the playlist does it, through SoundFile and PlaylistFeeder;
// a track that has ended is followed by the next, the last by the first.
class PlaylistSoak final : public SoakSource {
public:
    explicit PlaylistSoak(BoardWorld& world) : m_world(world) {
        for (int track = 0; track < kTracks; ++track) {
            m_paths.push_back(m_folder.Wav("track-" + std::to_string(track) + ".wav",
                                           testing::SampleFormat::Pcm24, kRate, 2,
                                           std::int64_t{kRate} * kTrackSeconds));
        }
    }

    void Start() override { PlayTrack(0); }

    void Serve() override {
        if (!m_trackEnded.exchange(false))
            return;
        m_world.engine.WaitUntilEnded();
        PlayTrack((m_track + 1) % kTracks);
    }

    std::string Played() const override {
        return ", tracks started " + std::to_string(m_tracksStarted);
    }

private:
    void PlayTrack(int track) {
        m_track = track;
        std::unique_ptr<stream::SoundFile> file =
            stream::SoundFile::Open(m_paths[static_cast<std::size_t>(track)]);
        if (!file) {
            m_world.messages.Inform("could not open " + m_paths[static_cast<std::size_t>(track)]);
            return;
        }
        m_world.state.StreamSampleRate.Store(file->SampleRate());
        m_world.protocol.SetBoardSampleRate(file->SampleRate());
        // The feeder of the track before has ended: the engine has joined its thread.
        m_feeder = std::make_unique<stream::PlaylistFeeder>(
            m_world.state, stream::PlaylistSwitches{m_world.running, m_paused, m_forceTwoChannel},
            std::move(file), [this] { m_trackEnded = true; });
        m_metered = std::make_unique<bench::MeteredFeeder>(*m_feeder, m_world.feederMeter);
        m_world.engine.Start(*m_metered, m_world.running, m_world.StreamEndpoint());
        ++m_tracksStarted;
    }

    BoardWorld& m_world;
    testing::TestFolder m_folder;
    std::vector<std::string> m_paths;
    int m_track = 0;
    int m_tracksStarted = 0;
    stream::SharedValue m_paused{0};
    stream::SharedValue m_forceTwoChannel{0};
    // Set by the feeder thread at a track's end, taken by Serve on the main thread.
    std::atomic<bool> m_trackEnded = false;
    std::unique_ptr<stream::PlaylistFeeder> m_feeder;
    std::unique_ptr<bench::MeteredFeeder> m_metered;
};

// The figures at one moment; Print shows what changed between two of them.
struct Reading {
    static Reading Take(BoardWorld& world, StallWatch& stalls) {
        return {world.sink->board.Counts(),   world.feederMeter.Seconds(),
                world.sink->sender.Seconds(), ReadMemory(),
                testing::StolenSeconds(),     stalls.TakeLongestMs(),
                stalls.TakeFewestAhead()};
    }

    sim::DrainCounts counts;
    double feederSeconds = 0;
    double senderSeconds = 0;
    Memory memory;
    double stolenSeconds = 0;
    // Since the reading before: the machine's longest stall, the fewest blocks the feeder was
    // ahead of the sender.
    double longestStallMs = 0;
    int fewestAhead = 0;
};

double AudioSeconds(const sim::DrainCounts& counts) {
    return static_cast<double>(counts.bytesConsumed) /
           (static_cast<double>(stream::FrameBytes(kRate)) * kRate);
}

// One line of figures for what played from `from` to `to`.
void Print(const char* label, const Reading& from, const Reading& to, const std::string& played) {
    const double audio = AudioSeconds(to.counts) - AudioSeconds(from.counts);
    const double feederPct =
        audio > 0 ? 100.0 * (to.feederSeconds - from.feederSeconds) / audio : 0;
    const double senderPct =
        audio > 0 ? 100.0 * (to.senderSeconds - from.senderSeconds) / audio : 0;
    const double underrunMs =
        std::chrono::duration<double, std::milli>(to.counts.underrunTime - from.counts.underrunTime)
            .count();
    std::printf(
        "%s: audio %.1f s, underruns %llu (%.1f ms), CPU per second of audio: feeder %.2f %%, "
        "sender %.2f %%, both %.2f %% of a core; resident %ld kB, peak %ld kB; load %.1f, "
        "stolen %.2f CPU s, longest stall %.1f ms, fewest blocks ahead %d%s\n",
        label, audio, static_cast<unsigned long long>(to.counts.underruns - from.counts.underruns),
        underrunMs, feederPct, senderPct, feederPct + senderPct, to.memory.residentKb,
        to.memory.peakKb, bench::LoadAverage(), to.stolenSeconds - from.stolenSeconds,
        to.longestStallMs, to.fewestAhead, played.c_str());
    std::fflush(stdout);
}

int Soak(const Options& options) {
    BoardWorld world;
    // The playlist writes its files here, before the load starts.
    std::unique_ptr<SoakSource> source;
    if (options.source == SourceKind::Tone)
        source = std::make_unique<ToneSoak>(world);
    else
        source = std::make_unique<PlaylistSoak>(world);
    const bench::BusyCores busy(options.busyThreads);
    // As the program does at start; the busy threads keep the priority they had.
    platform::RaiseProcessPriority();
    std::printf("%s at %d Hz for %d minutes, %zu busy threads\n",
                options.source == SourceKind::Tone ? "tone" : "playlist", kRate, options.minutes,
                busy.Count());
    std::fflush(stdout);

    StallWatch stalls(world.state);
    const Reading first = Reading::Take(world, stalls);
    const auto start = std::chrono::steady_clock::now();
    source->Start();
    Reading minuteBefore = first;
    Reading afterFirstMinute = first;
    double longestStallMs = 0;
    int fewestAhead = stream::kStreamBlockCount;
    for (int minute = 1; minute <= options.minutes; ++minute) {
        while (std::chrono::steady_clock::now() < start + std::chrono::minutes(minute)) {
            source->Serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const Reading now = Reading::Take(world, stalls);
        Print(("minute " + std::to_string(minute)).c_str(), minuteBefore, now, source->Played());
        minuteBefore = now;
        longestStallMs = std::max(longestStallMs, now.longestStallMs);
        fewestAhead = std::min(fewestAhead, now.fewestAhead);
        if (minute == 1)
            afterFirstMinute = now;
    }
    Reading last = minuteBefore;
    world.running.Set(false);
    world.engine.WaitUntilEnded();

    last.longestStallMs = longestStallMs;
    last.fewestAhead = fewestAhead;
    Print("whole run", first, last, source->Played());
    const long residentGrowth = last.memory.residentKb - afterFirstMinute.memory.residentKb;
    const long peakGrowth = last.memory.peakKb - afterFirstMinute.memory.peakKb;
    const bool grew = std::max(residentGrowth, peakGrowth) > kGrowthToleranceKb;
    std::printf(
        "memory after the first minute: resident %+ld kB, peak %+ld kB: %s (tolerance %ld kB)\n",
        residentGrowth, peakGrowth, grew ? "GREW" : "did not grow", kGrowthToleranceKb);
    for (const std::string& text : world.messages.Texts())
        std::printf("message shown: %s\n", text.c_str());
    const bool underran = last.counts.underruns > 0;
    std::printf("%s\n", underran || grew || !world.messages.Texts().empty() ? "FAILED" : "passed");
    return underran || grew || !world.messages.Texts().empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s [--minutes N (2 or more)] [--source tone|playlist] "
                     "[--busy-threads N]\n",
                     argv[0]);
        return 2;
    }
    return Soak(*options);
}
