#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "stream/playlist_entries.h"
#include "tests/stream/playlist_world.h"
#include "tests/stream/test_wav_files.h"

namespace velmor8::testing {
namespace {

using stream::kCouldNotOpenText;
using stream::kEmptyListText;
using stream::kNotConvertedText;
using stream::kNotSupportedText;

// Long enough that the ring fills and the sender streams as usual.
constexpr std::int64_t kLongTrackBlocks = 80;

std::int64_t FramesOfBlocks(std::int64_t blocks, int rate) {
    return blocks * static_cast<std::int64_t>(stream::FramesPerBlock(rate));
}

// The frame the board must play for frame f of a TestSample file.
using Mapping = std::function<sim::Frame(SampleFormat, std::int64_t)>;

sim::Frame Expected(SampleFormat format, std::int64_t frame, std::initializer_list<int> from) {
    sim::Frame expected{};
    int sample = 0;
    for (int channel : from) {
        expected[static_cast<std::size_t>(sample++)] =
            channel < 0 ? 0 : TestSample(format, frame, channel);
    }
    return expected;
}

// What the board hears of a track played to its end: the blocks the file's frames fill, the
// last one completed with silence, and the closing silence block.
std::size_t FramesHeardOfATrack(std::int64_t fileFrames, int rate) {
    const auto blockFrames = static_cast<std::int64_t>(stream::FramesPerBlock(rate));
    const std::int64_t blocks = (fileFrames + blockFrames - 1) / blockFrames;
    return static_cast<std::size_t>((blocks + 1) * blockFrames);
}

// Every frame of the file, in order and bit-exact, then nothing but silence.
void ExpectWholeFileThenSilence(const std::vector<sim::Frame>& heard, SampleFormat format,
                                std::int64_t fileFrames, const Mapping& mapping) {
    ASSERT_GT(heard.size(), static_cast<std::size_t>(fileFrames));
    for (std::int64_t f = 0; f < fileFrames; ++f)
        ASSERT_EQ(heard[static_cast<std::size_t>(f)], mapping(format, f)) << "frame " << f;
    for (auto f = static_cast<std::size_t>(fileFrames); f < heard.size(); ++f)
        ASSERT_EQ(heard[f], sim::Frame{}) << "frame " << f << " after the end of the file";
}

TEST(PlaylistEntries, RowsShowTheEndingTwoBlanksAndThePath) {
    EXPECT_EQ(stream::RowText("C:\\a.wav"), "wav  C:\\a.wav");
    EXPECT_EQ(stream::PathOfRow("wav  C:\\a.wav"), "C:\\a.wav");
    EXPECT_EQ(stream::PathOfRow(stream::RowText("/music/träume.wav")), "/music/träume.wav");
}

TEST(PlaylistAddFiles, TakesExactlyLowerCaseWavMp3AndCdaInTheDialogsOrder) {
    PlaylistWorld world;
    world.Add({"/m/song.wav", "/m/song.WAV", "/m/track01.cda", "/m/a.mp3", "/m/x.flac", "wa"});
    EXPECT_EQ(world.view.rows, (std::vector<std::string>{"wav  /m/song.wav", "cda  /m/track01.cda",
                                                         "mp3  /m/a.mp3"}));
    EXPECT_EQ(world.messages.Texts(),
              (std::vector<std::string>{kNotSupportedText, kNotSupportedText, kNotSupportedText}));
    EXPECT_EQ(world.playlist.Count(), 3);
    EXPECT_EQ(world.view.raised, 1);
}

// A refused play leaves everything stopped with the status line at "Setting clocks.".
struct RefusedPlay {
    const char* name;
    std::string contents;  // the file as it lies on disk; "" makes no file at all
    const char* message;
};

TEST(PlaylistOpenTrack, FilesThatCannotPlayAreRefusedWithTheirMessage) {
    TestFolder folder;
    const std::string wav = folder.Wav("good.wav", SampleFormat::Pcm16, 48000, 2, 1000);
    std::string header;
    {
        std::ifstream in(wav, std::ios::binary);
        header.assign(30, '\0');
        in.read(header.data(), 30);
    }
    const std::vector<RefusedPlay> cases{
        {"truncated.wav", header, kCouldNotOpenText},
        {"text.wav", "These are not the samples you are looking for.\n", kCouldNotOpenText},
        {"empty.wav", std::string(), kCouldNotOpenText},
        {"missing.wav", "", kCouldNotOpenText},
        {"song.mp3", "ID3", kNotConvertedText},
        {"track01.cda", "RIFF", kNotConvertedText},
    };
    for (const RefusedPlay& c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistWorld world;
        std::string path = folder.File(c.name);
        if (std::string(c.name) != "missing.wav")
            folder.Bytes(c.name, c.contents);
        world.Add({path});
        world.playlist.PlayCurrentTrack();
        EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(world.playlist.Running());
        EXPECT_EQ(world.view.status, stream::kSettingClocksText);
        EXPECT_FALSE(world.view.playing);
        EXPECT_EQ(world.board->ClockRate(), 0) << "the clock is left alone";
    }
}

TEST(PlaylistOpenTrack, AFileWithoutFramesIsRefused) {
    TestFolder folder;
    PlaylistWorld world;
    world.Add({folder.Wav("silent.wav", SampleFormat::Pcm16, 44100, 2, 0)});
    world.playlist.PlayCurrentTrack();
    EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{kCouldNotOpenText});
    EXPECT_FALSE(world.playlist.Running());
}

TEST(PlaylistOpenTrack, AnEmptyListSaysSoForPlayNextAndPrevious) {
    PlaylistWorld world;
    world.playlist.PlayCurrentTrack();
    world.playlist.Next();
    world.playlist.Previous();
    EXPECT_EQ(world.messages.Texts(),
              (std::vector<std::string>{kEmptyListText, kEmptyListText, kEmptyListText}));
}

struct StreamCase {
    const char* name;
    SampleFormat format;
    int rate;
    int channels;
    bool forceTwoChannel;
    std::vector<int> from;  // the file channel behind each of S0..S7; -1 is silence
};

TEST(PlaylistStream, EveryLayoutReachesTheBoardBitExactOnItsChannels) {
    const std::vector<StreamCase> cases{
        {"mono 16-bit at 48 kHz", SampleFormat::Pcm16, 48000, 1, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"stereo 24-bit at 44.1 kHz",
         SampleFormat::Pcm24,
         44100,
         2,
         false,
         {0, 1, 0, 1, 0, 1, 0, 1}},
        {"six channels 32-bit at 96 kHz",
         SampleFormat::Pcm32,
         96000,
         6,
         false,
         {0, 1, 2, 3, 4, 5, -1, -1}},
        {"six channels forced to two at 88.2 kHz",
         SampleFormat::Pcm16,
         88200,
         6,
         true,
         {0, 1, 0, 1, 0, 1, 0, 1}},
        {"ten channels float at 192 kHz",
         SampleFormat::Float,
         192000,
         10,
         false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    TestFolder folder;
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistWorld world;
        world.forceTwoChannel.Set(c.forceTwoChannel);
        const std::int64_t frames = FramesOfBlocks(kLongTrackBlocks, c.rate);
        world.Add({folder.Wav(std::string(c.name) + ".wav", c.format, c.rate, c.channels, frames)});
        world.playlist.PlayCurrentTrack();
        EXPECT_EQ(world.view.status, stream::kStreamPlayingText);
        EXPECT_TRUE(world.view.playing);
        EXPECT_EQ(world.state.StreamSampleRate.Load(), c.rate);
        EXPECT_EQ(world.board->ClockRate(), c.rate);
        ASSERT_TRUE(world.WaitForTrackEnd());

        const Mapping mapping = [&](SampleFormat format, std::int64_t f) {
            sim::Frame expected{};
            for (std::size_t s = 0; s < expected.size(); ++s)
                expected[s] = c.from[s] < 0 ? 0 : TestSample(format, f, c.from[s]);
            return expected;
        };
        const std::vector<sim::Frame> heard = world.HeardAfterStop();
        EXPECT_EQ(heard.size(), FramesHeardOfATrack(frames, c.rate));
        ExpectWholeFileThenSilence(heard, c.format, frames, mapping);
        EXPECT_TRUE(world.messages.Texts().empty());
    }
}

// The end of a track is never lost: whether the track is shorter than the ring, fills it
// with whole blocks or ends inside a block, the board hears all of it and then silence.
TEST(PlaylistStream, EveryFrameOfATrackReachesTheBoardThenSilence) {
    struct Case {
        const char* name;
        std::int64_t blocks;
        std::int64_t frames;  // beyond the whole blocks
    };
    const Case cases[] = {
        {"shorter than the ring, ending inside a block", 0, 1000},
        {"shorter than the ring, of whole blocks", 25, 0},
        {"longer than the ring, of whole blocks", kLongTrackBlocks, 0},
        {"longer than the ring, ending inside a block", kLongTrackBlocks, 123},
    };
    const Mapping stereo = [](SampleFormat format, std::int64_t f) {
        return Expected(format, f, {0, 1, 0, 1, 0, 1, 0, 1});
    };
    TestFolder folder;
    for (const int rate : {44100, 192000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << rate << " Hz");
            PlaylistWorld world;
            const std::int64_t frames = FramesOfBlocks(c.blocks, rate) + c.frames;
            world.Add({folder.Wav("end.wav", SampleFormat::Pcm24, rate, 2, frames)});
            world.playlist.PlayCurrentTrack();
            ASSERT_TRUE(world.WaitForTrackEnd());
            const std::vector<sim::Frame> heard = world.HeardAfterStop();
            EXPECT_EQ(heard.size(), FramesHeardOfATrack(frames, rate));
            ExpectWholeFileThenSilence(heard, SampleFormat::Pcm24, frames, stereo);
        }
    }
}

TEST(PlaylistStream, AfterATrackShorterThanTheRingTheNextFollows) {
    TestFolder folder;
    PlaylistWorld world;
    world.Add({folder.Wav("short.wav", SampleFormat::Pcm16, 96000, 2, 1000),
               folder.Wav("long.wav", SampleFormat::Pcm16, 48000, 1,
                          FramesOfBlocks(kLongTrackBlocks, 48000))});
    world.playlist.PlayCurrentTrack();
    ASSERT_TRUE(world.WaitForTrackEnd());
    world.AnswerTrackEnd();
    EXPECT_EQ(world.playlist.CurrentTrack(), 1);
    EXPECT_TRUE(world.playlist.Running());
    EXPECT_EQ(world.board->ClockRate(), 48000);
    EXPECT_EQ(world.view.selected, 1);
}

// The board's clock has no setting for 11,025 Hz: such a track is named to the user and passed
// over, its clock never programmed, and the list goes on, or stops after its last entry.
TEST(PlaylistRate, ATrackTheBoardCannotClockIsNamedAndSkipped) {
    const std::string kSkipped =
        "The file \"slow.wav\" is sampled at 11025 Hz, which the board cannot play. It was "
        "skipped.\n\nThe board plays 44100, 48000, 88200, 96000, 176400 and 192000 Hz.";
    const std::vector<std::uint8_t> hold{0x03, 0xFF, 0xFF};
    const Mapping stereo = [](SampleFormat format, std::int64_t f) {
        return Expected(format, f, {0, 1, 0, 1, 0, 1, 0, 1});
    };
    constexpr std::int64_t kFrames = 1000;
    TestFolder folder;
    const std::string first = folder.Wav("first.wav", SampleFormat::Pcm16, 44100, 2, kFrames);
    const std::string slow = folder.Wav("slow.wav", SampleFormat::Pcm16, 11025, 2, kFrames);
    const std::string last = folder.Wav("last.wav", SampleFormat::Pcm16, 96000, 2, kFrames);

    {
        SCOPED_TRACE("good, 11,025 Hz, good");
        PlaylistWorld world;
        world.Add({first, slow, last});
        world.playlist.PlayCurrentTrack();
        ASSERT_TRUE(world.WaitForTrackEnd());
        const std::vector<sim::Frame> heardFirst = world.HeardSoFar();
        world.AnswerTrackEnd();
        EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{kSkipped});
        EXPECT_EQ(world.playlist.CurrentTrack(), 2);
        EXPECT_EQ(world.view.selected, 2);
        EXPECT_EQ(world.view.status, stream::kStreamPlayingText);
        EXPECT_EQ(world.board->ClockRate(), 96000);
        ASSERT_TRUE(world.WaitForTrackEnd(2));
        const std::vector<sim::Frame> heardLast = world.HeardAfterStop();

        ExpectWholeFileThenSilence(heardFirst, SampleFormat::Pcm16, kFrames, stereo);
        ExpectWholeFileThenSilence(heardLast, SampleFormat::Pcm16, kFrames, stereo);
        const std::vector<std::vector<std::uint8_t>> packets = world.board->OtherPackets();
        EXPECT_EQ(std::count(packets.begin(), packets.end(), hold), 2)
            << "the clock is programmed for the two good tracks only";
    }
    {
        SCOPED_TRACE("11,025 Hz last: the list stops");
        PlaylistWorld world;
        world.Add({first, slow});
        world.playlist.PlayCurrentTrack();
        ASSERT_TRUE(world.WaitForTrackEnd());
        world.AnswerTrackEnd();
        EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{kSkipped});
        EXPECT_FALSE(world.playlist.Running());
        EXPECT_EQ(world.playlist.CurrentTrack(), 1);
        EXPECT_EQ(world.view.status, stream::kSettingClocksText);
        EXPECT_EQ(world.board->ClockRate(), 44100) << "the clock is left as it was";
    }
}

// The end of a track reaches the window a moment after it happened. By then the user may have
// stopped the stream or moved on, and the late report must not start or skip a track.
TEST(PlaylistNavigation, AnEndReportedAfterTheUserStoppedOrMovedOnChangesNothing) {
    TestFolder folder;
    const std::string first = folder.Wav("first.wav", SampleFormat::Pcm16, 96000, 2, 1000);
    const std::string second = folder.Wav("second.wav", SampleFormat::Pcm16, 96000, 2,
                                          FramesOfBlocks(kLongTrackBlocks, 96000));
    {
        SCOPED_TRACE("stopped");
        PlaylistWorld world;
        world.Add({first, second});
        world.playlist.PlayCurrentTrack();
        ASSERT_TRUE(world.WaitForTrackEnd());
        world.playlist.StopStream();
        world.AnswerTrackEnd();
        EXPECT_FALSE(world.playlist.Running());
        EXPECT_EQ(world.playlist.CurrentTrack(), 0);
    }
    {
        SCOPED_TRACE("moved on");
        PlaylistWorld world;
        world.Add({first, second, first});
        world.playlist.PlayCurrentTrack();
        ASSERT_TRUE(world.WaitForTrackEnd());
        world.playlist.Next();
        world.AnswerTrackEnd();
        EXPECT_TRUE(world.playlist.Running());
        EXPECT_EQ(world.playlist.CurrentTrack(), 1);
    }
}

TEST(PlaylistStream, PauseSendsSilenceWithoutMovingInTheFile) {
    TestFolder folder;
    PlaylistWorld world;
    const std::int64_t frames = FramesOfBlocks(kLongTrackBlocks, 96000);
    world.Add({folder.Wav("paused.wav", SampleFormat::Pcm24, 96000, 2, frames)});
    // Pause before play: the play starts paused while the status line says it plays.
    world.playlist.TogglePause();
    EXPECT_EQ(world.view.status, stream::kStreamPausedText);
    world.playlist.PlayCurrentTrack();
    EXPECT_EQ(world.view.status, stream::kStreamPlayingText);
    EXPECT_TRUE(world.view.paused);
    // The whole ring is silence by the time the sender starts.
    ASSERT_TRUE(WaitFor([&] { return world.state.StreamGo.IsSet(); }));
    world.playlist.TogglePause();
    EXPECT_EQ(world.view.status, stream::kStreamPlayingText);
    EXPECT_FALSE(world.view.paused);
    ASSERT_TRUE(world.WaitForTrackEnd());

    std::vector<sim::Frame> heard = world.HeardAfterStop();
    const auto firstSound = std::find_if(heard.begin(), heard.end(),
                                         [](const sim::Frame& f) { return f != sim::Frame{}; });
    EXPECT_GE(firstSound - heard.begin(),
              static_cast<std::ptrdiff_t>(stream::FramesPerBlock(96000) * 32));
    heard.erase(heard.begin(), firstSound);
    const Mapping stereo = [](SampleFormat format, std::int64_t f) {
        return Expected(format, f, {0, 1, 0, 1, 0, 1, 0, 1});
    };
    ExpectWholeFileThenSilence(heard, SampleFormat::Pcm24, frames, stereo);
}

TEST(PlaylistStop, MutesAroundTheEndAndKeepsTheUsersMute) {
    TestFolder folder;
    for (const bool userMuted : {false, true}) {
        SCOPED_TRACE(userMuted ? "muted by the user" : "not muted");
        PlaylistWorld world;
        world.control.RegisterImage[core::kModeControl1] = 0x1E | (userMuted ? 1 : 0);
        world.Add({folder.Wav("stop.wav", SampleFormat::Pcm16, 96000, 2,
                              FramesOfBlocks(kLongTrackBlocks, 96000))});
        world.playlist.PlayCurrentTrack();
        ASSERT_TRUE(WaitFor([&] { return world.state.StreamGo.IsSet(); }));
        world.time.ClearSleeps();
        world.playlist.StopStream();
        EXPECT_FALSE(world.playlist.Running());
        EXPECT_TRUE(world.state.FeederFinished.IsSet());
        // The stream plays on until the DACs have been muted for half a second, then ends, and
        // half a second later the DACs get the user's choice back.
        const std::vector<std::string> timeline = world.Timeline();
        const auto firstWait = std::find(timeline.begin(), timeline.end(), "wait 500");
        ASSERT_NE(firstWait, timeline.end());
        EXPECT_EQ(std::vector<std::string>(firstWait, timeline.end()),
                  (std::vector<std::string>{"wait 500", "stream", "wait 500",
                                            userMuted ? "04 90 0a 1f" : "04 90 0a 1e"}));
        const auto beforeWait =
            std::find_if(std::make_reverse_iterator(firstWait), timeline.rend(),
                         [](const std::string& event) { return event != "stream"; });
        ASSERT_NE(beforeWait, timeline.rend());
        EXPECT_EQ(*beforeWait, "04 90 0a 1f");
        EXPECT_EQ(world.view.status, "");
        EXPECT_FALSE(world.view.playing);
        EXPECT_EQ(world.control.RegisterImage[core::kModeControl1], 0x1E | (userMuted ? 1 : 0));
        EXPECT_EQ(world.board->DacRegisterContents()[core::kModeControl1],
                  0x1E | (userMuted ? 1 : 0));
        EXPECT_EQ(world.tracksEnded.load(), 0) << "a stop is no track end";
    }
}

TEST(PlaylistNavigation, NextAndPreviousWrapAndTheClockIsProgrammedForEveryTrack) {
    TestFolder folder;
    PlaylistWorld world;
    std::vector<std::string> paths;
    for (int k = 0; k < 3; ++k) {
        paths.push_back(folder.Wav("t" + std::to_string(k) + ".wav", SampleFormat::Pcm16, 96000, 2,
                                   FramesOfBlocks(kLongTrackBlocks, 96000)));
    }
    world.Add(paths);
    world.playlist.Previous();  // from the first entry to the last
    EXPECT_EQ(world.playlist.CurrentTrack(), 2);
    EXPECT_EQ(world.playlist.CurrentTrackPath(), paths[2]);
    EXPECT_EQ(world.view.selected, 2);
    EXPECT_TRUE(world.playlist.Running());
    world.playlist.Next();  // from the last entry to the first
    EXPECT_EQ(world.playlist.CurrentTrack(), 0);
    EXPECT_EQ(world.playlist.CurrentTrackPath(), paths[0]);
    EXPECT_TRUE(world.playlist.Running());
    world.playlist.StopStream();

    // Every programming of the clock generator starts by holding it with 03 FF FF.
    const std::vector<std::uint8_t> hold{0x03, 0xFF, 0xFF};
    const std::vector<std::vector<std::uint8_t>> packets = world.board->OtherPackets();
    const auto programmings = std::count(packets.begin(), packets.end(), hold);
    EXPECT_EQ(programmings, 2) << "the same rate twice is programmed twice";
}

TEST(PlaylistRemove, RemovingAnEntryBeforeTheCurrentOneKeepsItsNumber) {
    PlaylistWorld world;
    world.Add({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    world.playlist.Next();  // b is current; it cannot play, which does not matter here
    world.messages.Clear();
    world.view.selected = 0;
    world.playlist.RemoveSelected();
    EXPECT_EQ(world.view.rows, (std::vector<std::string>{"mp3  /m/b.mp3", "mp3  /m/c.mp3"}));
    EXPECT_EQ(world.playlist.CurrentTrack(), 1);
    world.playlist.PlayCurrentTrack();
    EXPECT_EQ(world.playlist.CurrentTrackPath(), "/m/c.mp3");
}

TEST(PlaylistRemove, RemovingThePlayingEntryStopsItsStream) {
    TestFolder folder;
    PlaylistWorld world;
    world.Add({folder.Wav("a.wav", SampleFormat::Pcm16, 96000, 2,
                          FramesOfBlocks(kLongTrackBlocks, 96000)),
               "/m/b.mp3"});
    world.playlist.PlayCurrentTrack();
    world.view.selected = 0;
    world.playlist.RemoveSelected();
    EXPECT_FALSE(world.playlist.Running());
    EXPECT_EQ(world.view.rows, std::vector<std::string>{"mp3  /m/b.mp3"});
    EXPECT_EQ(world.playlist.CurrentTrack(), 0);
}

TEST(PlaylistNavigation, PreviousOnAnEmptyListLeavesAListThatPlaysItsFirstEntry) {
    TestFolder folder;
    PlaylistWorld world;
    world.playlist.Previous();
    world.Add({"/m/first.mp3"});
    world.playlist.PlayCurrentTrack();
    EXPECT_EQ(world.playlist.CurrentTrack(), 0);
    EXPECT_EQ(world.messages.Texts().back(), kNotConvertedText);
}

TEST(PlaylistAddFiles, AddingPausesAPlayingStreamAndResumesAPausedOne) {
    TestFolder folder;
    PlaylistWorld world;
    world.Add({folder.Wav("a.wav", SampleFormat::Pcm16, 96000, 2,
                          FramesOfBlocks(kLongTrackBlocks, 96000))});
    world.playlist.PlayCurrentTrack();
    world.Add({});
    EXPECT_TRUE(world.playlist.Paused());
    EXPECT_EQ(world.view.status, stream::kStreamPausedText);
    world.Add({});
    EXPECT_FALSE(world.playlist.Paused());
    EXPECT_EQ(world.view.status, stream::kStreamPlayingText);
}

TEST(PlaylistClose, StopsClearsTheRowsAndUnlocksTheSerialFormat) {
    TestFolder folder;
    PlaylistWorld world;
    world.state.PlaylistOpen.Set(true);
    world.state.SerialFormatLocked.Set(true);
    world.Add({folder.Wav("a.wav", SampleFormat::Pcm16, 96000, 2,
                          FramesOfBlocks(kLongTrackBlocks, 96000)),
               "/m/b.mp3"});
    world.playlist.PlayCurrentTrack();
    world.playlist.Close();
    EXPECT_FALSE(world.playlist.Running());
    EXPECT_TRUE(world.view.rows.empty());
    EXPECT_FALSE(world.state.PlaylistOpen.IsSet());
    EXPECT_FALSE(world.state.SerialFormatLocked.IsSet());
}

}  // namespace
}  // namespace velmor8::testing
