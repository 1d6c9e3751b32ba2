#include "cli/tone_options.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "cli/command_options.h"
#include "cli/numbers.h"
#include "cli/words.h"
#include "core/status_texts.h"
#include "stream/signal_plan.h"

namespace velmor8::cli {
namespace {

constexpr std::array<std::string_view, 11> kValued{
    "--hz",    "--rate",   "--bits", "--align", "--channels", "--seconds",
    "--level", "--dither", "--seed", "--bins",  "--multitone"};
constexpr std::array<std::string_view, 3> kFlags{"--exact", "--jtest", "--silence"};

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int kLevelDecimals = 2;

// "44100, 48000, ... and 192000 Hz", from the rate list's entries.
std::string ToneRatesText() {
    std::vector<int> rates(stream::kToneRates.begin(), stream::kToneRates.end());
    std::sort(rates.begin(), rates.end());
    std::string text;
    for (std::size_t k = 0; k < rates.size(); ++k) {
        if (k > 0)
            text += k + 1 == rates.size() ? " and " : ", ";
        text += std::to_string(rates[k]);
    }
    return text + " Hz";
}

std::optional<int> RateIndexOf(std::string_view text) {
    TakeSuffix(text, "Hz");
    const bool kilohertz = TakeSuffix(text, "k");
    const std::optional<std::int64_t> hertz = ParseScaled(text, kilohertz ? 3 : 0);
    for (std::size_t i = 0; hertz && i < stream::kToneRates.size(); ++i) {
        if (stream::kToneRates[i] == *hertz)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::vector<std::string_view> Items(std::string_view text) {
    std::vector<std::string_view> items;
    while (true) {
        const std::size_t comma = text.find(',');
        items.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

// The channels (0-based) in the order the list names them, each once.
std::optional<std::vector<int>> ChannelsOf(std::string_view text) {
    std::vector<int> channels;
    if (EqualIgnoringCase(text, "all")) {
        for (int k = 0; k < core::kChannelCount; ++k)
            channels.push_back(k);
        return channels;
    }
    for (const std::string_view item : Items(text)) {
        std::optional<int> channel;
        if (const auto number = ParseUnsigned(item); number && *number >= 1 && *number <= 8)
            channel = static_cast<int>(*number) - 1;
        for (const stream::ToneSpeaker& speaker : stream::kToneSpeakers) {
            if (EqualIgnoringCase(item, speaker.shortName))
                channel = speaker.channel;
        }
        if (!channel)
            return std::nullopt;
        if (std::find(channels.begin(), channels.end(), *channel) == channels.end())
            channels.push_back(*channel);
    }
    return channels;
}

stream::ToneChannelSet SetOf(const std::vector<int>& channels) {
    stream::ToneChannelSet set = 0;
    for (const int channel : channels)
        set = static_cast<stream::ToneChannelSet>(set | stream::ToneChannelSetOf(channel));
    return set;
}

// round(seconds x rate), a half rounding up, in whole numbers all the way.
std::optional<std::int64_t> FramesOf(std::string_view text, int rate) {
    const std::optional<std::int64_t> nanoseconds = ParseScaled(text, 9);
    if (!nanoseconds || *nanoseconds <= 0)
        return std::nullopt;
    const std::int64_t whole = *nanoseconds / kNanosecondsPerSecond;
    const std::int64_t part = *nanoseconds % kNanosecondsPerSecond;
    const std::int64_t frames =
        whole * rate + (part * rate + kNanosecondsPerSecond / 2) / kNanosecondsPerSecond;
    return frames > 0 ? std::optional(frames) : std::nullopt;
}

// "997", "997.25", "19k", "1.5k": a frequency to the microhertz.
std::optional<std::int64_t> MicrohertzOf(std::string_view text) {
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    const bool kilohertz = TakeSuffix(text, "k");
    return ParseScaled(text, kilohertz ? 9 : 6);
}

// dBFS to the hundredth, from 0 down to -140.
std::optional<double> LevelOf(std::string_view text) {
    const std::optional<std::int64_t> hundredths = ParseScaled(text, kLevelDecimals);
    if (!hundredths || *hundredths > 0 || *hundredths < -14000)
        return std::nullopt;
    return static_cast<double>(*hundredths) / 100.0;
}

// "F[@DB],...", or a named pair of twin tones.
std::optional<std::vector<stream::SignalTone>> MultitoneOf(const std::string& text) {
    std::string name = text;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (auto named = stream::NamedTwinTones(name))
        return named;
    std::vector<stream::SignalTone> tones;
    for (const std::string_view item : Items(text)) {
        const std::size_t at = item.find('@');
        const std::optional<std::int64_t> microhertz = MicrohertzOf(item.substr(0, at));
        std::optional<double> level = 0.0;
        if (at != std::string_view::npos)
            level = LevelOf(item.substr(at + 1));
        if (!microhertz || !level)
            return std::nullopt;
        tones.push_back({*microhertz, *level, 0});
    }
    return tones;
}

bool Fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// Whether any option asks for a measurement signal rather than the window's tone. A level of
// 0 dBFS and no dither are the window's tone; so is a single --hz.
bool AsksForSignal(const CommandOptions& options) {
    const auto level = options.Value("--level");
    const auto dither = options.Value("--dither");
    const auto hertz = options.Value("--hz");
    return (level && LevelOf(*level) != 0.0) || (dither && !EqualIgnoringCase(*dither, "none")) ||
           options.Value("--seed") || options.Value("--bins") || options.Value("--multitone") ||
           options.Flag("--exact") || options.Flag("--jtest") || options.Flag("--silence") ||
           (hertz && hertz->find(',') != std::string::npos);
}

// The options that make no sense together, or not without another.
bool CheckCombination(const CommandOptions& options, std::string& error) {
    const bool jtest = options.Flag("--jtest");
    const bool silence = options.Flag("--silence");
    if (jtest && silence)
        return Fail(error, "--jtest and --silence: one signal at a time");
    if (jtest || silence) {
        const std::string kind = jtest ? "--jtest" : "--silence";
        for (const std::string_view option : {"--hz", "--level", "--bins", "--multitone"}) {
            if (options.Value(option))
                return Fail(error,
                            kind + " plays no tone of its own: leave out " + std::string(option));
        }
        if (options.Flag("--exact"))
            return Fail(error, kind + " plays no tone of its own: leave out --exact");
    }
    if (options.Value("--multitone") && options.Value("--hz"))
        return Fail(error, "--multitone names its own frequencies: leave out --hz");
    const auto dither = options.Value("--dither");
    if (options.Value("--seed") && !(dither && EqualIgnoringCase(*dither, "tpdf")))
        return Fail(error, "--seed seeds the dither: give --dither tpdf too");
    return true;
}

// The tones of --hz: one for every channel, or one for each in the order --channels names
// them (for crosstalk).
bool TonesOfHertz(const std::string& text, const std::vector<int>& channels,
                  std::vector<stream::SignalTone>& tones, std::string& error) {
    const std::vector<std::string_view> items = Items(text);
    if (items.size() != 1 && items.size() != channels.size())
        return Fail(error, "--hz " + text + ": one frequency, or one for each of the " +
                               std::to_string(channels.size()) + " channels of --channels");
    tones.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<std::int64_t> microhertz = MicrohertzOf(items[i]);
        if (!microhertz)
            return Fail(error, "--hz " + text + ": frequencies in Hz, such as 997, 997.5 or 19k");
        const stream::ToneChannelSet only =
            items.size() == 1 ? 0 : stream::ToneChannelSetOf(channels[i]);
        tones.push_back({*microhertz, 0.0, only});
    }
    return true;
}

std::uint32_t FreshSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

std::optional<stream::SignalRequest> ParseSignal(const CommandOptions& options, int rate,
                                                 const std::vector<int>& channels,
                                                 std::string& error) {
    if (!CheckCombination(options, error))
        return std::nullopt;
    stream::SignalRequest signal;
    if (options.Flag("--jtest"))
        signal.kind = stream::SignalKind::JTest;
    if (options.Flag("--silence"))
        signal.kind = stream::SignalKind::Silence;
    if (const auto level = options.Value("--level")) {
        const std::optional<double> decibels = LevelOf(*level);
        if (!decibels) {
            Fail(error, "--level " + *level + ": dBFS from 0 down to -140, to the hundredth");
            return std::nullopt;
        }
        signal.levelDb = *decibels;
    }
    if (const auto multitone = options.Value("--multitone")) {
        const auto tones = MultitoneOf(*multitone);
        if (!tones) {
            Fail(error, "--multitone " + *multitone +
                            ": smpte, ccif, or frequencies with their levels, such as "
                            "1000@-6,1500@-12");
            return std::nullopt;
        }
        signal.tones = *tones;
    } else if (const auto hertz = options.Value("--hz")) {
        if (!TonesOfHertz(*hertz, channels, signal.tones, error))
            return std::nullopt;
    }
    if (options.Flag("--exact"))
        signal.frequencyRule = stream::FrequencyRule::Exact;
    if (const auto bins = options.Value("--bins")) {
        const std::optional<std::uint32_t> frames = ParseUnsigned(*bins);
        if (!frames || *frames < stream::kFewestBins || *frames > stream::kMostBins) {
            Fail(error, "--bins " + *bins + ": an FFT length from " +
                            std::to_string(stream::kFewestBins) + " to " +
                            std::to_string(stream::kMostBins) + " frames");
            return std::nullopt;
        }
        signal.frequencyRule = stream::FrequencyRule::Bins;
        signal.bins = *frames;
    }
    if (const auto dither = options.Value("--dither")) {
        if (EqualIgnoringCase(*dither, "tpdf")) {
            signal.dither = stream::SignalDither::Tpdf;
        } else if (!EqualIgnoringCase(*dither, "none")) {
            Fail(error, "--dither " + *dither + ": tpdf or none");
            return std::nullopt;
        }
    }
    if (const auto seed = options.Value("--seed")) {
        const std::optional<std::uint32_t> value = ParseUnsigned(*seed);
        if (!value) {
            Fail(error, "--seed " + *seed + ": a whole number from 0 to 4294967295");
            return std::nullopt;
        }
        signal.seed = *value;
    } else {
        signal.seed = FreshSeed();
    }
    if (std::string problem = stream::SignalProblem(signal, rate, SetOf(channels));
        !problem.empty()) {
        Fail(error, "tone: " + problem);
        return std::nullopt;
    }
    return signal;
}

// The window's tone: whole hertz as its frequency box takes them.
bool ParseTableFrequency(const CommandOptions& options, int rate, ToneRequest& request,
                         std::string& error) {
    const std::string hertz = options.Value("--hz").value_or("1000");
    const stream::FrequencyInput frequency = stream::ParseToneFrequency(hertz, rate);
    if (frequency.verdict == stream::FrequencyInput::Verdict::Accepted) {
        request.opening.frequency = frequency.hertz;
        return true;
    }
    return Fail(error, "--hz " + hertz + ": " +
                           (frequency.verdict == stream::FrequencyInput::Verdict::WrongFormat
                                ? stream::kWrongFrequencyFormatText
                                : "the frequency must be between 20 Hz and half the rate, " +
                                      std::to_string(rate / 2) + " Hz"));
}

bool ParseFormat(const CommandOptions& options, ToneRequest& request, std::string& error) {
    if (const auto bits = options.Value("--bits")) {
        for (std::size_t i = 0; i < stream::kToneWordBits.size(); ++i) {
            if (*bits == std::to_string(stream::kToneWordBits[i]))
                request.wordBitsIndex = static_cast<int>(i);
        }
        if (!request.wordBitsIndex)
            return Fail(error, "--bits " + *bits + ": 16, 20 or 24");
    }
    if (const auto align = options.Value("--align")) {
        for (int mode = stream::kToneI2s; mode <= stream::kToneRightJustified; ++mode) {
            if (EqualIgnoringCase(*align, AlignmentName(mode)))
                request.alignmentIndex = mode;
        }
        if (!request.alignmentIndex)
            return Fail(error, "--align " + *align + ": I2S, LJ or RJ");
    }
    return true;
}

}  // namespace

std::string AlignmentName(int serialMode) {
    core::RegisterImage image{};
    core::WriteField(image, core::Field::SerialMode, serialMode);
    return std::string(*core::ModeControlText(core::StatusLine::SerialFormat, image));
}

std::optional<ToneRequest> ParseToneRequest(std::span<const std::string> arguments,
                                            std::string& error) {
    const CommandOptions options = ParseCommandOptions(arguments, kValued, kFlags);
    if (!options.error.empty() || !options.others.empty()) {
        error = options.error.empty() ? "tone takes only options, not \"" + options.others[0] + "\""
                                      : options.error;
        return std::nullopt;
    }
    ToneRequest request;
    if (const auto rate = options.Value("--rate")) {
        const std::optional<int> index = RateIndexOf(*rate);
        if (!index) {
            error = "--rate " + *rate + ": the tone plays at " + ToneRatesText();
            return std::nullopt;
        }
        request.opening.rateIndex = *index;
    }
    const int rate = stream::kToneRates[static_cast<std::size_t>(request.opening.rateIndex)];
    if (!ParseFormat(options, request, error))
        return std::nullopt;
    std::vector<int> channels = ChannelsOf("all").value();
    if (const auto list = options.Value("--channels")) {
        const auto named = ChannelsOf(*list);
        if (!named) {
            error = "--channels " + *list +
                    ": all, or channels 1 to 8 or AL AR FL FR C SUB RL RR, comma separated";
            return std::nullopt;
        }
        channels = *named;
    }
    request.opening.channels = SetOf(channels);
    if (const auto seconds = options.Value("--seconds")) {
        request.measurement.frames = FramesOf(*seconds, rate);
        if (!request.measurement.frames) {
            error = "--seconds " + *seconds +
                    ": a number of seconds above 0, at least one frame at " + std::to_string(rate) +
                    " Hz";
            return std::nullopt;
        }
    }
    if (!AsksForSignal(options)) {
        if (!ParseTableFrequency(options, rate, request, error))
            return std::nullopt;
        return request;
    }
    request.measurement.signal = ParseSignal(options, rate, channels, error);
    if (!request.measurement.signal)
        return std::nullopt;
    return request;
}

std::string ToneOptionsUsage() {
    return "      --hz F            20 Hz to half the rate; \"1k\" is 1000 (default 1000). A "
           "list,\n"
           "                        F1,F2,..., gives each channel of --channels its own, in the\n"
           "                        order named (for crosstalk); a fraction of a hertz needs\n"
           "                        --exact or --bins\n"
           "      --rate R          44100, 48000, 88200, 96000, 176400 or 192000 Hz, also as\n"
           "                        44.1k and the like (default 96000)\n"
           "      --bits B          word length 16, 20 or 24 (default: the board's)\n"
           "      --align A         serial format I2S, LJ or RJ (default: the board's)\n"
           "      --channels LIST   comma-separated channels, 1 to 8 or by speaker: AL AR FL FR\n"
           "                        C SUB RL RR (channels 1 to 8 in that order), or all (default)\n"
           "      --seconds S       play exactly round(S x rate) frames, then the closing\n"
           "                        silence (default: until Ctrl-C)\n"
           "    Measurement signals, computed at the word length (without them the tone is the\n"
           "    window's full-scale table tone, at F or a little above):\n"
           "      --level DB        peak level, 0 down to -140 dBFS: the peak is full scale x\n"
           "                        10^(DB/20) rounded, in steps of the word's last bit\n"
           "      --dither D        tpdf: triangular dither of +-1 step of the last bit; none\n"
           "                        (default)\n"
           "      --seed N          the dither's seed, 0 to 4294967295 (default: a fresh one,\n"
           "                        reported)\n"
           "      --exact           the asked frequency, not the table's: computed sample by\n"
           "                        sample, to better than 1 part in 10^9 however long it plays\n"
           "      --bins N          the nearest whole number of cycles in N frames, for an\n"
           "                        N-point FFT (16 to 16777216); the frequency played is "
           "reported\n"
           "      --multitone LIST  tones added together: F@DB,F@DB,... (each DB added to\n"
           "                        --level, 0 if left out), or smpte (60 Hz and 7 kHz, 4:1) or\n"
           "                        ccif (19 and 20 kHz, 1:1), whose sum peaks at --level\n"
           "      --jtest           the J-test: a quarter of the rate at -3 dBFS (samples at\n"
           "                        +-1/2 full scale) with the last bit toggled at a 192nd of it\n"
           "      --silence         zero samples, with the dither only if --dither tpdf\n";
}

}  // namespace velmor8::cli
