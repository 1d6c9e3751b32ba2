/*
 * Drives ToneGenerator against a simulated board and compares three things: the command packets
 * the board was sent, the frames it heard and what the view shows. Opening the tone programs the
 * clock and starts the stream; later calls change it while it plays, and each test closes it at
 * the end. Taking the command packets also empties their list, so a test interested in later
 * packets first takes those of the opening and drops them.
 */
#include "stream/tone_generator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/control_values.h"
#include "stream/tone_channel_picker.h"
#include "stream/tone_frequency_input.h"
#include "tests/stream/tone_world.h"

namespace velmor8::stream {
namespace {

using testing::Bytes;
using testing::MeasuredFrequency;
using testing::ToneWorld;

constexpr int k44k1 = 5;  // the rate list's 44.1 kHz
constexpr int k48k = 4;
constexpr int k96k = 2;

// The size is tested before p[1] is read, so a packet of one byte or none is passed over.
std::size_t ClockPackets(const std::vector<Bytes>& packets) {
    return static_cast<std::size_t>(std::count_if(
        packets.begin(), packets.end(),
        [](const Bytes& p) { return p.size() > 1 && p[1] == link::kClockGeneratorWrite; }));
}

// Keeps the order of sending, which the serial format test relies on. The minimum of 34 bytes also
// makes reading a register value by its index valid up to index 15, at byte 3 + 2 x 15 = 33.
std::vector<Bytes> RegisterBlocks(const std::vector<Bytes>& packets) {
    std::vector<Bytes> blocks;
    std::copy_if(packets.begin(), packets.end(), std::back_inserter(blocks),
                 [](const Bytes& p) { return p.size() >= 34 && p[1] == link::kDacWrite; });
    return blocks;
}

// Values lie two bytes apart, the first at byte 3. The block must come from RegisterBlocks or be
// as long, since the length is not checked here.
int ModeControl1Of(const Bytes& block) {
    return block[3 + 2 * core::kModeControl1];
}

// Frames of about a fifth of a second at the rate, enough for the frequency to a hundredth of
// a hertz.
std::size_t FifthOfASecond(int rate) {
    // The division leaves no remainder for the rates used here: 96000 gives 19200 frames, 48000
    // gives 9600 and 44100 gives 8820.
    return static_cast<std::size_t>(rate / 5);
}

TEST(ToneGenerator, OpensAtNinetySixKilohertzWithAThousandHertzOnEveryChannel) {
    ToneWorld world;
    world.board.state.RegisterImage[core::kModeControl1] = 0x8F;  // 16 bit, I2S
    world.board.state.RegisterImage[core::kModeControl2] = 0x81;
    ToneGenerator& tone = world.Open();

    EXPECT_TRUE(world.streamState.ToneRunning.IsSet());
    EXPECT_TRUE(world.streamState.SerialFormatLocked.IsSet());
    EXPECT_EQ(world.streamState.StreamSampleRate.Load(), 96000);
    EXPECT_EQ(world.firmware->ClockRate(), 96000);
    EXPECT_EQ(ClockPackets(world.TakeCommands()), 1u);
    EXPECT_EQ(world.board.time.Sleeps(), (std::vector<int>{500, 500}));
    // Opening sets bits 2 to 4 and keeps the rest: 0x81 | 0x1C = 0x9D.
    EXPECT_EQ(world.board.state.RegisterImage[core::kModeControl2], 0x9D);
    EXPECT_EQ(tone.RateIndex(), k96k);
    // Both selections come from the 0x8F stored before opening: its top two bits are 2, and bits 5
    // and 4 are 0.
    EXPECT_EQ(tone.WordBitsIndex(), 2);
    EXPECT_EQ(tone.AlignmentIndex(), 0);
    EXPECT_EQ(world.toneView.frequencyText, "1000");
    EXPECT_EQ(world.toneView.channelLabel, kAllChannelsLabel);
    EXPECT_EQ(world.toneView.speakers, (std::array<bool, 8>{1, 1, 1, 1, 1, 1, 1, 1}));

    const auto heard = world.Listen(FifthOfASecond(96000), 96000);
    for (int channel = 0; channel < 8; ++channel)
        EXPECT_NEAR(MeasuredFrequency(heard, channel, 96000, tone), 1000.0, 0.01) << channel;
    // I2S: every half frame starts with a period of 0, so no word read from its start has
    // bit 31 set.
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](const sim::Frame& frame) {
        return std::all_of(frame.begin(), frame.end(), [](std::int32_t s) { return s >= 0; });
    }));

    // The packets of the opening were taken above, so a register block found after this would have
    // been sent later than the opening.
    tone.Close();
    EXPECT_FALSE(world.streamState.ToneRunning.IsSet());
    EXPECT_FALSE(world.streamState.SerialFormatLocked.IsSet());
    EXPECT_TRUE(world.streamState.FeederFinished.IsSet());
    EXPECT_TRUE(world.view.IsEnabled(core::IDC_FIRMWARE));
    // Closing mutes nothing and sends nothing to the DAC.
    EXPECT_TRUE(RegisterBlocks(world.TakeCommands()).empty());
    EXPECT_TRUE(world.board.messages.Texts().empty());
}

TEST(ToneGenerator, OpensWithTheAskedToneOnTheAskedChannelsFromItsFirstFrame) {
    ToneWorld world;
    const std::size_t frames = FifthOfASecond(48000);
    // Recording is set up before Open, so that the very first frames count too; set up afterwards,
    // it could miss a short start at another tone or on other channels.
    world.sink->Heard().Record(frames);
    ToneGenerator& tone = *world.generator;
    tone.Open({.rateIndex = k48k,
               .frequency = 440,
               .channels = static_cast<ToneChannelSet>(ToneChannelSetOf(2) | ToneChannelSetOf(3))});
    // The clock goes straight to the asked rate, once.
    EXPECT_EQ(ClockPackets(world.TakeCommands()), 1u);
    EXPECT_EQ(world.firmware->ClockRate(), 48000);
    EXPECT_EQ(world.toneView.frequencyText, "440");
    // The speakers have an order of their own, not that of the channels: channels 2 and 3 light
    // entries 0 and 1, while channel 4 is entry 2 and channel 1 is entry 7.
    EXPECT_EQ(world.toneView.speakers, (std::array<bool, 8>{1, 1, 0, 0, 0, 0, 0, 0}));
    // The frequency is set for all eight channels, although only two of them sound.
    EXPECT_EQ(tone.Frequencies(), (std::array<int, 8>{440, 440, 440, 440, 440, 440, 440, 440}));

    // The deadline ends the wait if the stream stalls; the size check after the loop then fails,
    // instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (world.sink->Heard().RecordedFrames().size() < frames &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto heard = world.sink->Heard().RecordedFrames();
    ASSERT_EQ(heard.size(), frames);
    for (int channel : {2, 3})
        EXPECT_NEAR(MeasuredFrequency(heard, channel, 48000, tone), 440.0, 0.05) << channel;
    for (const sim::Frame& frame : heard) {
        for (int s : {0, 1, 4, 5, 6, 7})
            ASSERT_EQ(frame[static_cast<std::size_t>(s)], 0) << s;
    }
    tone.Close();
}

TEST(ToneGenerator, TheBoardHearsNineHundredNinetySevenHertzAtFortyFourPointOneKilohertz) {
    ToneWorld world;
    ToneGenerator& tone = world.Open();
    tone.Set("997");
    // The rate changes after the frequency was set, so the table has to be built again for 44100
    // with the 997 kept.
    tone.SelectRate(k44k1);
    EXPECT_EQ(world.firmware->ClockRate(), 44100);
    EXPECT_EQ(tone.ClockRate(), 44100);

    auto table = std::make_unique<ToneTable>();
    FillToneTable(*table, 44100, 997);
    // The table may miss 997 Hz slightly, hence two tolerances: up to 0.05 Hz between the table
    // and 997, but only 0.01 Hz between the table and what the board hears.
    const double expected = PlayedToneFrequency(*table, 44100);
    EXPECT_NEAR(expected, 997.0, 0.05);
    const auto heard = world.Listen(FifthOfASecond(44100), 44100);
    EXPECT_NEAR(MeasuredFrequency(heard, 0, 44100, tone), expected, 0.01);
    tone.Close();
}

TEST(ToneGenerator, ASpeakerPlaysAloneAndAClickBetweenThemGivesAllChannelsItsFrequency) {
    ToneWorld world;
    ToneGenerator& tone = world.Open();
    const ToneSpeaker& center = kToneSpeakers[2];
    // The left and top edges belong to the speaker's rectangle.
    tone.Click(center.left, center.top);
    EXPECT_EQ(world.toneView.channelLabel, "Center (ch 5)");
    EXPECT_EQ(world.toneView.speakers, (std::array<bool, 8>{0, 0, 1, 0, 0, 0, 0, 0}));
    // Channels count from 0 here but from 1 in the label, so "ch 5" is channel 4.
    EXPECT_EQ(tone.ToneChannel(), 4);
    tone.Set("440");
    EXPECT_EQ(tone.Frequencies(),
              (std::array<int, 8>{1000, 1000, 1000, 1000, 440, 1000, 1000, 1000}));

    auto heard = world.Listen(FifthOfASecond(96000), 96000);
    EXPECT_NEAR(MeasuredFrequency(heard, 4, 96000, tone), 440.0, 0.05);
    for (const sim::Frame& frame : heard) {
        for (int s = 0; s < 8; ++s) {
            if (s != 4) {
                ASSERT_EQ(frame[static_cast<std::size_t>(s)], 0) << s;
            }
        }
    }

    // Another speaker shows its own frequency; the space between gives all of them the
    // frequency of the speaker chosen last.
    tone.Click(center.right, center.top);  // outside: right is not part of the rectangle
    EXPECT_EQ(world.toneView.channelLabel, kAllChannelsLabel);
    EXPECT_EQ(tone.ToneChannel(), kAllToneChannels);
    EXPECT_EQ(world.toneView.frequencyText, "440");
    EXPECT_EQ(tone.Frequencies(), (std::array<int, 8>{440, 440, 440, 440, 440, 440, 440, 440}));
    EXPECT_EQ(world.toneView.speakers, (std::array<bool, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    heard = world.Listen(FifthOfASecond(96000), 96000);
    EXPECT_NEAR(MeasuredFrequency(heard, 7, 96000, tone), 440.0, 0.05);

    const ToneSpeaker& auxRight = kToneSpeakers[7];
    // The last point inside: right and bottom themselves are outside, so one is taken from each.
    tone.Click(auxRight.right - 1, auxRight.bottom - 1);
    EXPECT_EQ(world.toneView.channelLabel, "Aux Right (ch2)");
    EXPECT_EQ(tone.ToneChannel(), 1);
    // This speaker was never given a frequency of its own; it shows 440 because the click between
    // the speakers copied that to all channels.
    EXPECT_EQ(world.toneView.frequencyText, "440");
    tone.Close();
}

TEST(ToneGenerator, TheClockIsProgrammedOnlyWhenTheRateChanges) {
    ToneWorld world;
    ToneGenerator& tone = world.Open();
    world.TakeCommands();
    world.board.time.ClearSleeps();

    // Each step starts from the rate the step before it left. The first selects the 96 kHz that
    // opening has already set and the third repeats 48 kHz, so neither sends a clock packet.
    const struct {
        int index;
        std::size_t clockPackets;
        int clockRate;
    } steps[] = {{k96k, 0, 96000}, {k48k, 1, 48000}, {k48k, 0, 48000}, {0, 1, 192000}};
    for (const auto& step : steps) {
        tone.SelectRate(step.index);
        EXPECT_EQ(world.streamState.StreamSampleRate.Load(), kToneRates[step.index]);
        EXPECT_EQ(ClockPackets(world.TakeCommands()), step.clockPackets) << step.index;
        EXPECT_EQ(world.firmware->ClockRate(), step.clockRate);
    }
    tone.Close();
}

TEST(ToneGenerator, WrongInputGivesItsMessageAndPlaysAThousandHertz) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"12a", kWrongFrequencyFormatText},  {"1.5k", kWrongFrequencyFormatText},
        {"48001", kInvalidFrequencyText},    {"", kInvalidFrequencyText},
        {"4294968k", kInvalidFrequencyText},
    };
    ToneWorld world;
    ToneGenerator& tone = world.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 2000 makes the 1000 expected below a real change, not a value left over
        // from opening or from the previous case.
        tone.Set("2000");
        // Overwriting the shown text proves that the generator writes "1000" back into the view.
        world.toneView.frequencyText = "typed";
        world.board.messages.Clear();
        tone.Set(c.text);
        EXPECT_EQ(world.board.messages.Texts(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(world.toneView.frequencyText, "1000");
        EXPECT_EQ(tone.Frequencies()[3], 1000);
    }
    // A frequency valid at the old rate stays at a lower one, without a message.
    world.board.messages.Clear();
    // 40000 is allowed at 96 kHz, where the limit is 48000, but lies above the 22050 of 44.1 kHz.
    tone.Set("40000");
    tone.SelectRate(k44k1);
    EXPECT_TRUE(world.board.messages.Texts().empty());
    EXPECT_EQ(tone.Frequencies()[0], 40000);
    // And the limit now is half of 44.1 kHz.
    tone.Set("22051");
    EXPECT_EQ(world.board.messages.Texts(), (std::vector<std::string>{kInvalidFrequencyText}));
    tone.Close();
}

// Checks the three register blocks that a format change sends: mute with the old format, the new
// format still muted, then the new format with the user's own mute setting. Without the first two
// steps the format would change while the output is audible.
TEST(ToneGenerator, ANewSerialFormatGoesOutMutedAndTheUsersMuteIsKept) {
    enum class List { BitWidth, Alignment };
    const struct {
        List list;
        int selection;
        bool userMuted;
    } cases[] = {
        {List::BitWidth, 2, false},
        {List::BitWidth, 1, true},
        {List::Alignment, 2, false},
        {List::Alignment, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.list) << " " << c.selection << " " << c.userMuted);
        ToneWorld world;
        // 24 bit, I2S, jitter reduction and de-emphasis bypass; muted or not.
        world.board.state.RegisterImage[core::kModeControl1] = 0x06 | (c.userMuted ? 1 : 0);
        ToneGenerator& tone = world.Open();
        // Packets, sleeps and log entries of the opening are dropped, so that the timeline starts
        // with the format change.
        world.TakeCommands();
        world.board.time.ClearSleeps();
        world.log.clear();

        if (c.list == List::BitWidth) {
            tone.SelectWordBits(c.selection);
        } else {
            tone.SelectAlignment(c.selection);
        }

        const int shift = c.list == List::BitWidth ? 6 : 4;
        // Word width sits in bits 6 and 7, alignment in bits 4 and 5, and both are 0 in the
        // starting value, so an OR is enough. Width 2 gives 0x86, alignment 1 gives 0x16; bit 0,
        // the mute, is added separately.
        const int changed = 0x06 | c.selection << shift;
        std::vector<std::string> timeline = world.board.Timeline();
        // Stream transfers go on at their own pace between the commands, so their number and
        // places differ from run to run and cannot be compared.
        std::erase(timeline, std::string("stream"));
        const std::vector<Bytes> blocks = RegisterBlocks(world.TakeCommands());
        ASSERT_EQ(blocks.size(), 3u);
        // The muting block goes out even when the user had muted already, and still carries the
        // old format.
        EXPECT_EQ(ModeControl1Of(blocks[0]), 0x07);
        EXPECT_EQ(ModeControl1Of(blocks[1]), changed | 1);
        EXPECT_EQ(ModeControl1Of(blocks[2]), changed | (c.userMuted ? 1 : 0));
        // Muted, then the format changes, then the user's mute comes back; each block waits
        // 25 ms for its echo.
        const std::string mute = "wait " + std::to_string(kFormatMuteMs);
        const std::string settle = "wait " + std::to_string(kFormatSettleMs);
        EXPECT_EQ(timeline,
                  (std::vector<std::string>{testing::Hex(blocks[0]), "wait 25", "reply", mute,
                                            testing::Hex(blocks[1]), "wait 25", "reply", settle,
                                            testing::Hex(blocks[2]), "wait 25", "reply"}));
        // The views are refreshed once for the whole change, not once for each of the three
        // blocks.
        EXPECT_EQ(world.log, (std::vector<std::string>{"RefreshAll"}));
        EXPECT_EQ(world.board.state.RegisterImage[core::kModeControl1],
                  changed | (c.userMuted ? 1 : 0));
        tone.Close();
    }
}

TEST(ToneGenerator, RightJustifiedSixteenBitsReachTheBoardAsSixteenBitSamples) {
    ToneWorld world;
    ToneGenerator& tone = world.Open();
    tone.SelectAlignment(kToneRightJustified);
    // Selection 2 is 16 bits, the same index that 0x8F gives on opening.
    tone.SelectWordBits(2);
    const auto heard = world.Listen(FifthOfASecond(96000), 96000);
    const auto [low, high] =
        std::minmax_element(heard.begin(), heard.end(),
                            [](const sim::Frame& a, const sim::Frame& b) { return a[2] < b[2]; });
    // Zeros come in at the top: the word is the sample's top 16 bits, 0 to 0xFFFF.
    EXPECT_GE((*low)[2], 0);
    EXPECT_LE((*high)[2], 0xFFFF);
    // A negative sample has bit 31 set, which the shift by 16 moves to bit 15: 0x80000002 arrives
    // as 0x8000. Values above 0x7FFF therefore show that the negative half of the wave arrives
    // too, without its sign spread into the upper bits.
    EXPECT_GT((*high)[2], 0x7FFF);
    tone.Close();
}

TEST(ToneGenerator, ClosingAtOnceStillEndsTheStream) {
    ToneWorld world;
    ToneGenerator& tone = world.Open();
    // Nothing waits for a block to be played first. When Close returns, the feeder and the sender
    // must both have finished, however little was streamed.
    tone.Close();
    EXPECT_TRUE(world.streamState.FeederFinished.IsSet());
    EXPECT_TRUE(world.streamState.SenderFinished.IsSet());
    EXPECT_FALSE(world.streamState.ToneRunning.IsSet());
}

}  // namespace
}  // namespace velmor8::stream
