// Streams through libusb's asynchronous bulk transfers to the board model, which plays them at
// the real byte rate: a 192 kHz tone for ten seconds and a 44.1 kHz playlist track, without an
// underrun and with the audio bit-exact; and the cable pulled in the middle of the tone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "stream/playlist.h"
#include "stream/tone_table.h"
#include "tests/stream/playlist_world.h"
#include "tests/stream/test_wav_files.h"
#include "tests/support/stolen_time.h"
#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

constexpr int k192k = 192000;

// Under a sanitizer every thread here runs several times slower, umockdev's worker (the mock's
// kernel) too, which then no longer carries a 192 kHz stream in real time. The audio must
// still arrive whole and bit-exact, and a few seconds of it show that; the ten seconds in real
// time are the normal build's, and the benchmark's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kInRealTime = false;
#else
constexpr bool kInRealTime = true;
#endif
constexpr int kToneSeconds = kInRealTime ? 10 : 2;

// A stall longer than the sender's window (64 ms at 192 kHz) on any thread of the stream's way
// is an underrun, and a virtual machine whose hypervisor takes its CPUs away stalls them all,
// whatever their priority: an underrun then may be the machine's, and is reported, not failed.
constexpr double kMachineStallSeconds = 0.05;

class RealTimeWatch {
public:
    RealTimeWatch() : m_stolenAtStart(StolenSeconds()) {}

    void ExpectNoUnderrun(const sim::DrainingStreamSink& sink) const {
        if (!kInRealTime)
            return;
        const sim::DrainCounts counts = sink.Counts();
        const double stolen = StolenSeconds() - m_stolenAtStart;
        if (counts.underruns > 0 && stolen >= kMachineStallSeconds) {
            std::printf(
                "%llu underruns (%.1f ms) while the hypervisor took %.2f CPU s: the "
                "machine's, not counted\n",
                static_cast<unsigned long long>(counts.underruns),
                static_cast<double>(counts.underrunTime.count()) / 1e6, stolen);
            return;
        }
        EXPECT_EQ(counts.underruns, 0u) << "gaps of " << counts.underrunTime.count() << " ns";
    }

private:
    const double m_stolenAtStart;
};

// The tone the generator plays now, each entry as it goes out on all eight channels.
std::vector<std::int32_t> PlayedTone(const stream::ToneGenerator& tone, int rate) {
    auto table = std::make_unique<stream::ToneTable>();
    stream::FillToneTable(*table, rate, tone.Frequencies()[0]);
    const int bits = stream::kToneWordBits[static_cast<std::size_t>(tone.WordBitsIndex())];
    std::vector<std::int32_t> played;
    for (int i = 0; i < table->length; ++i) {
        played.push_back(stream::AlignToneSample(table->entries[static_cast<std::size_t>(i)],
                                                 tone.AlignmentIndex(), bits));
    }
    return played;
}

// Listens to a second of the tone at a time: every frame heard must be the next entry of the
// tone, round and round, on every channel. (The few frames between two seconds are not
// kept; that every byte played in time is the underrun count's business.)
void ExpectTheToneFor(FaultWorld& world, int seconds) {
    const std::vector<std::int32_t> tone = PlayedTone(*world.tone, k192k);
    const auto second = static_cast<std::size_t>(k192k);
    const std::uint64_t bytesPerSecond = std::uint64_t{64} * k192k;
    for (int s = 0; s < seconds; ++s) {
        SCOPED_TRACE(s);
        world.sink->Heard().Record(second);
        const std::uint64_t from = world.sink->Counts().bytesConsumed;
        ASSERT_TRUE(WaitFor(
            [&] { return world.sink->Counts().bytesConsumed >= from + bytesPerSecond + 64; }));
        const std::vector<sim::Frame> heard = world.sink->Heard().RecordedFrames();
        ASSERT_EQ(heard.size(), second);
        // Where in the table the second began: the table's periods differ in their last bits,
        // so a whole table's length must match.
        const auto matchesFrom = [&](std::size_t phase) {
            for (std::size_t f = 0; f < tone.size(); ++f) {
                if (heard[f][0] != tone[(phase + f) % tone.size()])
                    return false;
            }
            return true;
        };
        std::size_t phase = 0;
        while (phase < tone.size() && !matchesFrom(phase))
            ++phase;
        ASSERT_LT(phase, tone.size()) << "what was heard is not the tone";
        for (std::size_t f = 0; f < heard.size(); ++f) {
            const std::int32_t expected = tone[(phase + f) % tone.size()];
            for (std::size_t channel = 0; channel < heard[f].size(); ++channel)
                ASSERT_EQ(heard[f][channel], expected) << "frame " << f << " channel " << channel;
        }
    }
}

TEST(LibusbRealTimeStream, A192kHzToneForTenSecondsPlaysBitExactWithoutAnUnderrun) {
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    usbfs.Start();
    const RealTimeWatch watch;
    world.controller->OnStreamTone();
    world.tone->SelectRate(k192kToneIndex);
    ASSERT_TRUE(world.PlaysAt(k192k));

    ExpectTheToneFor(world, kToneSeconds);
    watch.ExpectNoUnderrun(*world.sink);
    world.tone->Close();
    world.ExpectStreamEnded();
    EXPECT_TRUE(world.messages.Texts().empty());
    world.ExpectAChangeGoesThrough(170);
    world.ExpectSettingsIntactAfterShutdown();
}

TEST(LibusbRealTimeStream, APlaylistTrackAt44kHzPlaysBitExactWithoutAnUnderrun) {
    constexpr int kRate = 44100;
    constexpr std::int64_t kFrames = 4 * kRate;
    TestFolder folder;
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    usbfs.Start();
    RecordingPlaylistView view;
    stream::SharedValue forceTwoChannel{0};
    std::atomic<int> tracksEnded = 0;
    stream::Playlist playlist{{world.streamState, world.state, world.controller->Protocol(),
                               world.time, world.messages, view, forceTwoChannel,
                               [&](int) { ++tracksEnded; }}};
    view.toChoose = {folder.Wav("track.wav", SampleFormat::Pcm24, kRate, 2, kFrames)};
    playlist.AddFiles();
    world.sink->Heard().Record(static_cast<std::size_t>(2 * kFrames));

    const RealTimeWatch watch;
    playlist.PlayCurrentTrack();
    ASSERT_TRUE(WaitFor([&] { return tracksEnded.load() == 1; }));
    playlist.StopStream();
    ASSERT_TRUE(world.sink->WaitUntilIdle(std::chrono::seconds(30)));

    // The whole track from its first frame to its last, each stereo frame on the four pairs
    // of channels, then only silence.
    const std::vector<sim::Frame> heard = world.sink->Heard().RecordedFrames();
    const auto whole = static_cast<std::size_t>(kFrames);
    ASSERT_GE(heard.size(), whole);
    for (std::size_t f = 0; f < whole; ++f) {
        for (std::size_t channel = 0; channel < heard[f].size(); ++channel) {
            ASSERT_EQ(heard[f][channel],
                      TestSample(SampleFormat::Pcm24, static_cast<std::int64_t>(f),
                                 static_cast<int>(channel % 2)))
                << "frame " << f << " channel " << channel;
        }
    }
    for (std::size_t f = whole; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], sim::Frame{}) << "frame " << f;
    watch.ExpectNoUnderrun(*world.sink);
    EXPECT_TRUE(world.messages.Texts().empty());
}

// On a host controller of today and on an older one, which has libusb split each block into
// URBs of 16 KiB and the rest.
TEST(LibusbStream, AnUnplugInTheMiddleOfTheToneEndsItsTransfersAndAReplugPlaysAgain) {
    for (const std::uint32_t host : {kModernHostCapabilities, kOlderHostCapabilities}) {
        SCOPED_TRACE(host);
        UsbfsWorld usbfs({}, {.capabilities = host, .kernelDrivers = {}});
        FaultWorld& world = usbfs.world;
        usbfs.Start();
        world.controller->OnStreamTone();
        world.tone->SelectRate(k192kToneIndex);
        ASSERT_TRUE(world.PlaysAt(k192k));
        const core::RegisterImage image = world.state.RegisterImage;
        const std::size_t mark = world.TraceMark();

        link::CUsbEndpoint& streamEndpoint = *world.controller->Protocol().Endpoints().stream;
        world.UnplugBoard();
        // The sender learned from its transfers that the board has gone ("no device") and
        // stopped; at the board, what was in flight ended so too, or had played to its end.
        EXPECT_TRUE(WaitFor([&] { return world.streamState.SenderFinished.IsSet(); }));
        EXPECT_TRUE(streamEndpoint.DeviceGone());
        const std::vector<sim::TraceEntry> entries = world.bus.Trace().Entries();
        const std::set<std::size_t> pieces = host == kModernHostCapabilities
                                                 ? std::set<std::size_t>{stream::kStreamBlockBytes}
                                                 : std::set<std::size_t>{16384, 8192};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].endpoint != sim::kStreamEndpoint)
                continue;
            EXPECT_TRUE(pieces.contains(entries[i].lengthRequested)) << entries[i].lengthRequested;
            if (i >= mark && entries[i].status != link::TransferStatus::Completed) {
                EXPECT_EQ(entries[i].status, link::TransferStatus::NoDevice);
            }
        }

        world.DeliverDeviceChanges();
        world.ExpectStreamEnded();
        world.ExpectNoBoard();
        EXPECT_EQ(world.state.RegisterImage, image);
        EXPECT_TRUE(world.messages.Texts().empty());
        world.ExpectTheBoardStreamsAgain(image);
    }
}

}  // namespace
}  // namespace velmor8::testing::usbfs
