// velmor8ctl's tone as a measurement script runs it, in demo mode, checked on what the board
// played (the capture) the way an analyser reads it: how many frames, the peaks to the last
// bit, the dither's statistics, the frequency fitted over ten seconds, the spectrum of a tone
// on its FFT bin, the multitones' levels, each channel's own tone and the J-test's words.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <regex>
#include <thread>

#include "stream/tone_feeder.h"
#include "stream/tone_table.h"
#include "tests/cli/capture_analysis.h"
#include "tests/cli/tool_runs.h"
#include "tests/sim/wav_reading.h"

namespace velmor8::testing {
namespace {

struct Played {
    ToolRun run;
    QJsonObject document;
    std::vector<sim::Frame> frames;
};

// tone with these arguments on a fresh emulated board, and what the board played.
Played PlayTone(const std::vector<std::string>& arguments) {
    ToolFolder folder;
    std::vector<std::string> words{"--simulate", "--json", "--capture=" + folder.Path().string(),
                                   "tone"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Played played;
    played.run = folder.Run(words);
    EXPECT_EQ(played.run.status, 0) << played.run.err;
    played.document = played.run.Document();
    const sim::testing::WavContents capture = sim::testing::ReadWav(folder / "stream-001.wav");
    EXPECT_TRUE(capture.opened);
    EXPECT_FALSE(std::filesystem::exists(folder / "stream-002.wav"));
    played.frames = capture.frames;
    return played;
}

std::int64_t FullScale(int bits) {
    return (std::int64_t{1} << (bits - 1)) - 1;
}

// Seconds that make at least `frames` frames at the rate, as a command line gives them.
std::string SecondsFor(std::size_t frames, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(frames + 8) / rate);
    return text;
}

// Every frame from `first` on is silence.
bool SilentFrom(const std::vector<sim::Frame>& frames, std::size_t first) {
    return std::all_of(frames.begin() + static_cast<long>(std::min(first, frames.size())),
                       frames.end(), [](const sim::Frame& frame) { return frame == sim::Frame{}; });
}

int ModeOf(const std::string& align) {
    return align == "I2S"
               ? stream::kToneI2s
               : (align == "LJ" ? stream::kToneLeftJustified : stream::kToneRightJustified);
}

// Power outside the bin against power in it.
double Leakage(const std::vector<double>& power, std::size_t bin) {
    const double total = std::accumulate(power.begin(), power.end(), 0.0);
    return (total - power[bin]) / power[bin];
}

TEST(ToneSignals, SecondsPlayExactlyTheRoundedFramesThenTheClosingSilence) {
    struct Case {
        std::string rate;
        int hertz;
        std::string seconds;
        std::size_t frames;
    };
    const Case cases[] = {
        {"44.1k", 997, "0.00002", 1},                               // 0.882 frames: one
        {"44.1k", 997, "0.005", 221},                               // 220.5: the half rounds up
        {"96k", 1000, "0.00001", 1},  {"96k", 1000, "0.5", 48000},  // longer than the ring
        {"192k", 440, "0.000005", 1}, {"192k", 440, "0.01", 1920},  // shorter than the ring
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds + " s at " + c.rate);
        const Played played = PlayTone({"--rate", c.rate, "--hz", std::to_string(c.hertz),
                                        "--align", "LJ", "--seconds", c.seconds});
        const int rate = played.document["rate"].toInt();
        EXPECT_EQ(played.document["frames"].toInteger(), static_cast<qint64>(c.frames));
        EXPECT_DOUBLE_EQ(played.document["seconds"].toDouble(),
                         static_cast<double>(c.frames) / rate);
        EXPECT_FALSE(played.document["interrupted"].toBool());
        // The window's table tone to the bit, two entries a frame at 44.1 kHz (the capture
        // holds the second), and nothing after its last frame but silence.
        auto table = std::make_unique<stream::ToneTable>();
        stream::FillToneTable(*table, rate, c.hertz);
        const std::size_t perFrame = static_cast<std::size_t>(stream::ToneEntriesPerFrame(rate));
        const auto expected = [&](std::size_t f) {
            sim::Frame frame;
            frame.fill(table->entries[(perFrame * f + perFrame - 1) %
                                      static_cast<std::size_t>(table->length)]);
            return frame;
        };
        ASSERT_NE(expected(c.frames), sim::Frame{});  // one frame more would show
        ASSERT_GE(played.frames.size(), c.frames + stream::FramesPerBlock(rate));
        for (std::size_t f = 0; f < c.frames; ++f)
            ASSERT_EQ(played.frames[f], expected(f)) << "frame " << f;
        EXPECT_TRUE(SilentFrom(played.frames, c.frames));
    }
}

TEST(ToneSignals, AnInterruptedToneReportsTheFramesThatPlayed) {
    // The J-test has no zero word, so its end in the capture is where the silence begins.
    ToolFolder folder;
    const pid_t tool = folder.Start({"--simulate", "--json", "--capture=" + folder.Path().string(),
                                     "tone", "--jtest", "--rate", "192k", "--seconds", "60"});
    ASSERT_GT(tool, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(folder / "stream-001.wav") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(tool, SIGINT);
    // The tool ends by the signal once the stream has closed, as a shell expects.
    const ToolRun run = folder.Finish(tool);
    ASSERT_EQ(run.status, 128 + SIGINT) << run.err;
    const QJsonObject document = run.Document();
    EXPECT_TRUE(document["interrupted"].toBool());
    const std::vector<sim::Frame> frames = sim::testing::ReadWav(folder / "stream-001.wav").frames;
    const auto played = static_cast<std::size_t>(
        std::find(frames.begin(), frames.end(), sim::Frame{}) - frames.begin());
    EXPECT_EQ(document["frames"].toInteger(), static_cast<qint64>(played));
    EXPECT_GT(played, 0u);
    EXPECT_LT(played, 60u * 192000u);
    EXPECT_TRUE(SilentFrom(frames, played));
}

TEST(ToneSignals, LevelsPeakAtTheRoundedFullScaleTimesTheLevelToTheLastBit) {
    struct Case {
        std::string rate;
        int bits;
        std::string align;
        std::string level;
        std::vector<std::string> more;
        std::uint8_t channels;  // bit k: channel k + 1 plays
    };
    const Case cases[] = {
        {"44.1k", 16, "RJ", "-60", {}, 0xFF},
        {"48k", 20, "I2S", "-3.01", {"--exact"}, 0xFF},
        {"96k", 24, "LJ", "0", {"--exact"}, 0xFF},
        {"88.2k", 16, "LJ", "-100", {"--exact"}, 0xFF},  // a third of a step: nothing
        {"176.4k", 20, "RJ", "-20", {"--channels", "FL,SUB"}, 0b00100100},
        {"192k", 24, "I2S", "-140", {"--exact", "--channels", "8"}, 0b10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level + " dB at " + std::to_string(c.bits) + " bits " + c.align);
        std::vector<std::string> arguments{"--rate",  c.rate,  "--bits",    std::to_string(c.bits),
                                           "--align", c.align, "--level",   c.level,
                                           "--hz",    "1000",  "--seconds", "0.02"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const Played played = PlayTone(arguments);
        const std::int64_t peak = std::llround(static_cast<double>(FullScale(c.bits)) *
                                               std::pow(10.0, std::stod(c.level) / 20.0));
        EXPECT_EQ(played.document["tones"][0]["peak"].toInteger(), peak);
        EXPECT_DOUBLE_EQ(played.document["level_db"].toDouble(), std::stod(c.level));
        const auto frames = static_cast<std::size_t>(played.document["frames"].toInteger());
        for (int k = 0; k < 8; ++k) {
            const std::vector<double> words =
                ChannelWords(played.frames, k, c.align, c.bits, 0, frames);
            const auto [lowest, highest] = std::minmax_element(words.begin(), words.end());
            const bool plays = (c.channels >> k & 1) != 0;
            // The cosine starts at its peak; its troughs fall between frames at most rates.
            EXPECT_EQ(*highest, plays ? static_cast<double>(peak) : 0.0) << "channel " << k + 1;
            EXPECT_GE(*lowest, -static_cast<double>(peak)) << "channel " << k + 1;
            if (!plays) {
                EXPECT_EQ(*lowest, 0.0) << "channel " << k + 1;
            }
        }
        // The samples carry the word and nothing else, in the format's place.
        for (const sim::Frame& frame : played.frames) {
            for (const std::int32_t sample : frame) {
                const auto word = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(WordOf(sample, c.align, c.bits)) << (32 - c.bits));
                ASSERT_EQ(stream::AlignToneSample(word, ModeOf(c.align), c.bits), sample);
            }
        }
        EXPECT_TRUE(SilentFrom(played.frames, frames));
    }
}

TEST(ToneSignals, DitheredSilenceIsTriangularNoiseOfTwoStepsWithNoToneInIt) {
    const std::vector<std::string> arguments{"--silence", "--dither", "tpdf",   "--seed", "3",
                                             "--bits",    "16",       "--rate", "96k"};
    std::vector<std::string> long_run = arguments;
    long_run.insert(long_run.end(), {"--seconds", "0.7"});
    const Played played = PlayTone(long_run);
    EXPECT_EQ(played.document["signal"].toString(), "silence");
    EXPECT_EQ(played.document["seed"].toInteger(), 3);
    const auto frames = static_cast<std::size_t>(played.document["frames"].toInteger());
    ASSERT_EQ(frames, 67200u);
    // Rounding a triangle over -1 to 1 step: -1, 0 and +1 with chances 1/8, 3/4 and 1/8.
    std::map<double, double> share;
    double sum = 0.0;
    for (int k = 0; k < 8; ++k) {
        for (const double word : ChannelWords(played.frames, k, "I2S", 16, 0, frames)) {
            share[word] += 1.0 / (8.0 * static_cast<double>(frames));
            sum += word;
        }
    }
    ASSERT_EQ(share.size(), 3u);
    EXPECT_NEAR(share[-1.0], 0.125, 0.003);
    EXPECT_NEAR(share[0.0], 0.75, 0.003);
    EXPECT_NEAR(share[1.0], 0.125, 0.003);
    EXPECT_NEAR(sum / (8.0 * static_cast<double>(frames)), 0.0, 0.003);
    // White: no bin of 65536 stands out of the noise, as a tone or a hum would.
    const std::vector<double> power =
        PowerSpectrum(ChannelWords(played.frames, 0, "I2S", 16, 0, 65536));
    const double mean = std::accumulate(power.begin() + 1, power.end(), 0.0) /
                        static_cast<double>(power.size() - 1);
    EXPECT_NEAR(mean * 32768.0, 0.25, 0.01);  // the noise's whole power, 1/4 step squared
    EXPECT_LT(*std::max_element(power.begin(), power.end()), 25.0 * mean);
    // The same seed plays the same dither.
    std::vector<std::string> again = arguments;
    again.insert(again.end(), {"--seconds", "0.01"});
    const Played repeated = PlayTone(again);
    ASSERT_EQ(repeated.document["frames"].toInteger(), 960);
    EXPECT_TRUE(
        std::equal(repeated.frames.begin(), repeated.frames.begin() + 960, played.frames.begin()));
}

TEST(ToneSignals, DitherLeavesATonesFractionOfAStepInTheNoiseWhereRoundingLosesIt) {
    // -100 dBFS at 16 bits is a third of a step: undithered it rounds to nothing at all.
    const std::vector<std::string> tone{"--level", "-100", "--bits", "16",     "--align",
                                        "LJ",      "--hz", "1000",   "--rate", "96k"};
    std::vector<std::string> plain = tone;
    plain.insert(plain.end(), {"--exact", "--seconds", "0.05"});
    for (const sim::Frame& frame : PlayTone(plain).frames)
        ASSERT_EQ(frame, sim::Frame{});

    std::vector<std::string> dithered = tone;
    dithered.insert(dithered.end(), {"--bins", "65536", "--dither", "tpdf", "--seed", "11",
                                     "--channels", "1", "--seconds", SecondsFor(65536, 96000)});
    const Played played = PlayTone(dithered);
    const double amplitude = 32767.0 * 1e-5;
    const std::vector<double> words = ChannelWords(played.frames, 0, "LJ", 16, 0, 65536);
    const std::size_t bin = 683;  // 1000 Hz x 65536 / 96000 = 682.7
    EXPECT_DOUBLE_EQ(played.document["played_hz"].toDouble(), 96000.0 * bin / 65536);
    // The tone is there at its level, in noise of the triangle's and the rounding's power.
    const std::vector<double> power = PowerSpectrum(words);
    EXPECT_NEAR(std::sqrt(2.0 * power[bin]), amplitude, 0.01);
    double error = 0.0, errorPower = 0.0;
    for (std::size_t n = 0; n < words.size(); ++n) {
        const double exact = amplitude * std::cos(2.0 * std::numbers::pi *
                                                  static_cast<double>(n * bin % 65536) / 65536.0);
        error += words[n] - exact;
        errorPower += (words[n] - exact) * (words[n] - exact);
    }
    EXPECT_NEAR(error / 65536.0, 0.0, 0.01);
    EXPECT_NEAR(errorPower / 65536.0, 1.0 / 6.0 + 1.0 / 12.0, 0.01);
}

TEST(ToneSignals, AnExactFrequencyFitsToAPartInABillionOverTenSeconds) {
    const Played played =
        PlayTone({"--exact", "--hz", "997.3", "--level", "-1", "--rate", "44.1k", "--bits", "24",
                  "--align", "LJ", "--channels", "1", "--seconds", "10"});
    ASSERT_EQ(played.document["frames"].toInteger(), 441000);
    EXPECT_DOUBLE_EQ(played.document["played_hz"].toDouble(), 997.3);
    const std::vector<double> words = ChannelWords(played.frames, 0, "LJ", 24, 0, 441000);
    // Against 997.3 Hz (9973 cycles in 441000 frames), a tenth of a second a block.
    const double fitted = FittedFrequency(words, 44100, 9973, 441000, 4410);
    EXPECT_LT(std::abs(fitted / 997.3 - 1.0), 1e-9) << fitted;
    // The fit measures, it does not echo what it is given: from 997 Hz it finds 997.3 too.
    EXPECT_LT(std::abs(FittedFrequency(words, 44100, 9970, 441000, 4410) / 997.3 - 1.0), 1e-9);
}

TEST(ToneSignals, BinSnappedTonesKeepTheirEnergyInOneBin) {
    struct Case {
        std::string rate;
        std::size_t bins;
        int hertz;
        std::string align;
    };
    for (const Case& c : {Case{"44.1k", 16384, 997, "I2S"}, Case{"96k", 65536, 1000, "LJ"},
                          Case{"192k", 65536, 19997, "RJ"}}) {
        SCOPED_TRACE(std::to_string(c.hertz) + " Hz at " + c.rate);
        const int rate = c.rate == "44.1k" ? 44100 : (c.rate == "96k" ? 96000 : 192000);
        const Played played =
            PlayTone({"--bins", std::to_string(c.bins), "--hz", std::to_string(c.hertz), "--rate",
                      c.rate, "--bits", "24", "--align", c.align, "--channels", "2", "--seconds",
                      SecondsFor(c.bins, rate)});
        const auto bin = static_cast<std::size_t>(
            std::llround(static_cast<double>(c.hertz) * static_cast<double>(c.bins) / rate));
        EXPECT_DOUBLE_EQ(
            played.document["played_hz"].toDouble(),
            static_cast<double>(rate) * static_cast<double>(bin) / static_cast<double>(c.bins));
        EXPECT_EQ(played.document["bins"].toInteger(), static_cast<qint64>(c.bins));
        const std::vector<double> power =
            PowerSpectrum(ChannelWords(played.frames, 1, c.align, 24, 0, c.bins));
        // Full scale in the one bin; everything else is the 24-bit rounding, 146 dB down.
        EXPECT_NEAR(std::sqrt(2.0 * power[bin]), 8388607.0, 1.0);
        EXPECT_LT(10.0 * std::log10(Leakage(power, bin)), -140.0);
    }
}

TEST(ToneSignals, MultitonesPlayEachToneAtItsLevel) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<double> hertz;
        std::vector<double> levelsDb;  // each tone's peak
    };
    const double smpteLow = 20.0 * std::log10(0.8), smpteHigh = 20.0 * std::log10(0.2);
    const double twin = 20.0 * std::log10(0.5);
    const Case cases[] = {
        {{"--multitone", "1000@-6,1500@-12"}, {1000, 1500}, {-6, -12}},
        {{"--multitone", "smpte", "--level", "-1"}, {60, 7000}, {smpteLow - 1, smpteHigh - 1}},
        {{"--multitone", "CCIF"}, {19000, 20000}, {twin, twin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--bins", "65536", "--rate", "96k", "--bits", "24",
                                           "--align", "LJ", "--seconds", SecondsFor(65536, 96000)});
        const Played played = PlayTone(arguments);
        const QJsonArray tones = played.document["tones"].toArray();
        ASSERT_EQ(tones.size(), static_cast<int>(c.hertz.size()));
        const std::vector<double> power =
            PowerSpectrum(ChannelWords(played.frames, 4, "LJ", 24, 0, 65536));
        double inTones = 0.0;
        for (std::size_t i = 0; i < c.hertz.size(); ++i) {
            const auto bin = static_cast<std::size_t>(std::llround(c.hertz[i] * 65536 / 96000));
            EXPECT_NEAR(tones[static_cast<int>(i)]["level_db"].toDouble(), c.levelsDb[i], 1e-9);
            const double amplitude = 8388607.0 * std::pow(10.0, c.levelsDb[i] / 20.0);
            EXPECT_NEAR(std::sqrt(2.0 * power[bin]) / amplitude, 1.0, 1e-6) << c.hertz[i];
            inTones += power[bin];
        }
        const double total = std::accumulate(power.begin(), power.end(), 0.0);
        EXPECT_LT(10.0 * std::log10((total - inTones) / inTones), -140.0);
    }
}

TEST(ToneSignals, EachChannelPlaysItsOwnFrequencyForCrosstalk) {
    // One a channel, 1 to 8 kHz, then a pair listed right before left.
    const Played all =
        PlayTone({"--hz", "1000,2000,3000,4000,5000,6000,7000,8000", "--bins", "16384", "--rate",
                  "48k", "--bits", "20", "--align", "I2S", "--seconds", SecondsFor(16384, 48000)});
    for (int k = 0; k < 8; ++k) {
        const std::vector<double> power =
            PowerSpectrum(ChannelWords(all.frames, k, "I2S", 20, 0, 16384));
        const auto bin = static_cast<std::size_t>(std::llround(1000.0 * (k + 1) * 16384 / 48000));
        EXPECT_EQ(all.document["tones"][k]["channels"][0].toInt(), k + 1);
        // 20 bits round 122 dB below the tone; nothing of the other channels' tones on top.
        EXPECT_LT(10.0 * std::log10(Leakage(power, bin)), -115.0) << "channel " << k + 1;
        for (int other = 0; other < 8; ++other) {
            const auto theirs =
                static_cast<std::size_t>(std::llround(1000.0 * (other + 1) * 16384 / 48000));
            if (other != k) {
                EXPECT_LT(10.0 * std::log10(power[theirs] / power[bin]), -130.0)
                    << "channel " << other + 1 << " in " << k + 1;
            }
        }
    }
    const Played pair = PlayTone({"--channels", "FR,FL", "--hz", "1000,2000", "--exact", "--align",
                                  "LJ", "--bits", "24", "--seconds", "0.01"});
    EXPECT_EQ(pair.document["tones"][0]["channels"][0].toInt(), 4);
    EXPECT_EQ(pair.document["tones"][0]["hz"].toInt(), 1000);
    EXPECT_EQ(pair.document["tones"][1]["channels"][0].toInt(), 3);
    EXPECT_EQ(pair.document["tones"][1]["hz"].toInt(), 2000);
    // 96 kHz: channel 4 at 1 kHz comes back to its peak after 96 frames, channel 3 after 48.
    const std::vector<double> right = ChannelWords(pair.frames, 3, "LJ", 24, 0, 960);
    const std::vector<double> left = ChannelWords(pair.frames, 2, "LJ", 24, 0, 960);
    EXPECT_EQ(right[96], 8388607.0);
    EXPECT_EQ(left[48], 8388607.0);
    EXPECT_LT(right[48], 0.0);
    EXPECT_EQ(ChannelWords(pair.frames, 0, "LJ", 24, 0, 960), std::vector<double>(960, 0.0));
}

TEST(ToneSignals, TheJTestSendsItsBitPatternAtEachWordLength) {
    struct Case {
        std::string rate;
        int bits;
        std::string align;
    };
    for (const Case& c : {Case{"48k", 16, "I2S"}, Case{"96k", 24, "LJ"}, Case{"192k", 20, "RJ"}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits at " + c.rate);
        const Played played =
            PlayTone({"--jtest", "--rate", c.rate, "--bits", std::to_string(c.bits), "--align",
                      c.align, "--seconds", "0.01"});
        const int rate = played.document["rate"].toInt();
        EXPECT_EQ(played.document["signal"].toString(), "j-test");
        EXPECT_DOUBLE_EQ(played.document["played_hz"].toDouble(), rate / 4.0);
        EXPECT_DOUBLE_EQ(played.document["toggle_hz"].toDouble(), rate / 192.0);
        const std::int64_t half = std::int64_t{1} << (c.bits - 2);
        const auto frames = static_cast<std::size_t>(played.document["frames"].toInteger());
        ASSERT_EQ(frames, static_cast<std::size_t>(rate / 100));
        for (std::size_t f = 0; f < frames; ++f) {
            const std::int64_t expected = (f % 4 < 2 ? half : -half) - (f % 192 < 96 ? 0 : 1);
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(WordOf(played.frames[f][static_cast<std::size_t>(k)], c.align, c.bits),
                          expected)
                    << "frame " << f << ", channel " << k + 1;
        }
        EXPECT_TRUE(SilentFrom(played.frames, frames));
    }
}

TEST(ToneSignals, TheReportKeepsTheToneMembersFirstAndAddsWhatPlayed) {
    const Played played = PlayTone({"--level", "-20", "--dither", "tpdf", "--seed", "42", "--exact",
                                    "--hz", "997.5", "--seconds", "0.01"});
    std::vector<std::string> keys;
    const std::regex member("^  \"([a-z_]+)\":");
    std::istringstream lines(played.run.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, member))
            keys.push_back(match[1]);
    }
    const std::vector<std::string> expected{
        "command", "exit_status",    "messages", "hz",       "played_hz",   "rate",
        "bits",    "align",          "channels", "seconds",  "interrupted", "frames",
        "signal",  "frequency_rule", "bins",     "level_db", "dither",      "seed",
        "tones",   "toggle_hz",      "board",    "changed"};
    EXPECT_EQ(keys, expected);
    const QJsonObject& document = played.document;
    EXPECT_DOUBLE_EQ(document["hz"].toDouble(), 997.5);
    EXPECT_DOUBLE_EQ(document["played_hz"].toDouble(), 997.5);
    EXPECT_EQ(document["frequency_rule"].toString(), "exact");
    EXPECT_EQ(document["dither"].toString(), "tpdf");
    EXPECT_EQ(document["seed"].toInteger(), 42);
    EXPECT_EQ(document["tones"][0]["peak"].toInteger(), std::llround(8388607 * 0.1));
    // Without a measurement option, the window's tone, described the same way.
    const Played table = PlayTone({"--hz", "997", "--rate", "44.1k", "--seconds", "0.01"});
    EXPECT_EQ(table.document["signal"].toString(), "table");
    EXPECT_EQ(table.document["hz"].toInt(), 997);
    EXPECT_GT(table.document["played_hz"].toDouble(), 997.0);
    EXPECT_LT(table.document["played_hz"].toDouble(), 997.05);
    EXPECT_EQ(table.document["dither"].toString(), "none");
    EXPECT_TRUE(table.document["seed"].isNull());
    // A dither without a seed is given a fresh one, and says which.
    const Played fresh = PlayTone({"--silence", "--dither", "tpdf", "--seconds", "0.001"});
    EXPECT_TRUE(fresh.document["seed"].isDouble());
}

TEST(ToneSignals, OptionsThatCannotPlayAreRefusedBeforeTheBoardIsTouched) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--level", "3"}, "--level 3: dBFS from 0 down to -140"},
        {{"--level", "-140.5"}, "--level -140.5: dBFS from 0 down to -140"},
        {{"--level", "-6", "--hz", "997.5"}, "a fraction of a hertz plays only"},
        {{"--exact", "--hz", "48000.5"}, "outside 20 Hz to half the rate, 48000 Hz"},
        {{"--dither", "rpdf"}, "--dither rpdf: tpdf or none"},
        {{"--seed", "1"}, "--seed seeds the dither: give --dither tpdf too"},
        {{"--dither", "tpdf", "--seed", "-1"}, "a whole number from 0 to 4294967295"},
        {{"--bins", "8"}, "an FFT length from 16 to 16777216"},
        {{"--bins", "1024", "--hz", "20", "--rate", "192k"}, "no whole number of cycles"},
        {{"--multitone", "1000,1500"}, "add up to a peak of +6.02 dBFS"},
        {{"--multitone", "1k@-6,x"}, "smpte, ccif, or frequencies with their levels"},
        {{"--multitone", "smpte", "--hz", "1000"}, "leave out --hz"},
        {{"--jtest", "--level", "-6"}, "--jtest plays no tone of its own: leave out --level"},
        {{"--jtest", "--dither", "tpdf"}, "the J-test is a bit pattern"},
        {{"--silence", "--exact"}, "leave out --exact"},
        {{"--jtest", "--silence"}, "one signal at a time"},
        {{"--channels", "1,2", "--hz", "1000,2000,3000"}, "one for each of the 2 channels"},
        {{"--seconds", "0.00001", "--rate", "44.1k"}, "at least one frame at 44100 Hz"},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        std::vector<std::string> arguments{"--simulate", "--json",
                                           "--trace=" + folder.Trace().string(), "tone"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = folder.Run(arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(folder.CommandsSent().empty()) << c.message;
    }
}

}  // namespace
}  // namespace velmor8::testing
