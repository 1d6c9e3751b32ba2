// tone: the tone generator's stream, until the time is up or the user interrupts it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/numbers.h"
#include "cli/words.h"
#include "core/status_texts.h"
#include "core/stream_registers.h"
#include "platform/termination_signals.h"
#include "stream/stream_sender.h"
#include "stream/tone_generator.h"
#include "stream/tone_table.h"

namespace velmor8::cli {
namespace {

constexpr int kPollMs = 10;
constexpr std::array<std::string_view, 6> kValued{"--hz",    "--rate",     "--bits",
                                                  "--align", "--channels", "--seconds"};

struct ToneRequest {
    stream::ToneOpening opening;
    std::optional<int> wordBitsIndex;   // the bit-width list's entry
    std::optional<int> alignmentIndex;  // the serial mode
    std::optional<std::int64_t> milliseconds;
};

// The serial formats by the names the window shows for them.
std::string AlignmentName(int serialMode) {
    core::RegisterImage image{};
    core::WriteField(image, core::Field::SerialMode, serialMode);
    return std::string(*core::ModeControlText(core::StatusLine::SerialFormat, image));
}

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

std::optional<stream::ToneChannelSet> ChannelsOf(std::string_view text) {
    if (EqualIgnoringCase(text, "all"))
        return stream::kAllToneChannelsSet;
    stream::ToneChannelSet channels = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        std::optional<int> channel;
        if (const auto number = ParseUnsigned(item); number && *number >= 1 && *number <= 8)
            channel = static_cast<int>(*number) - 1;
        for (const stream::ToneSpeaker& speaker : stream::kToneSpeakers) {
            if (EqualIgnoringCase(item, speaker.shortName))
                channel = speaker.channel;
        }
        if (!channel)
            return std::nullopt;
        channels =
            static_cast<stream::ToneChannelSet>(channels | stream::ToneChannelSetOf(*channel));
        if (comma == std::string_view::npos)
            return channels;
        text.remove_prefix(comma + 1);
    }
}

// The request, or the reason the command line cannot be taken.
std::optional<ToneRequest> ParseToneRequest(std::span<const std::string> arguments,
                                            std::string& error) {
    const CommandOptions options = ParseCommandOptions(arguments, kValued, {});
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
    const std::string hertz = options.Value("--hz").value_or("1000");
    const stream::FrequencyInput frequency = stream::ParseToneFrequency(hertz, rate);
    if (frequency.verdict != stream::FrequencyInput::Verdict::Accepted) {
        error = "--hz " + hertz + ": " +
                (frequency.verdict == stream::FrequencyInput::Verdict::WrongFormat
                     ? stream::kWrongFrequencyFormatText
                     : "the frequency must be between 20 Hz and half the rate, " +
                           std::to_string(rate / 2) + " Hz");
        return std::nullopt;
    }
    request.opening.frequency = frequency.hertz;
    if (const auto bits = options.Value("--bits")) {
        for (std::size_t i = 0; i < stream::kToneWordBits.size(); ++i) {
            if (*bits == std::to_string(stream::kToneWordBits[i]))
                request.wordBitsIndex = static_cast<int>(i);
        }
        if (!request.wordBitsIndex) {
            error = "--bits " + *bits + ": 16, 20 or 24";
            return std::nullopt;
        }
    }
    if (const auto align = options.Value("--align")) {
        for (int mode = stream::kToneI2s; mode <= stream::kToneRightJustified; ++mode) {
            if (EqualIgnoringCase(*align, AlignmentName(mode)))
                request.alignmentIndex = mode;
        }
        if (!request.alignmentIndex) {
            error = "--align " + *align + ": I2S, LJ or RJ";
            return std::nullopt;
        }
    }
    if (const auto channels = options.Value("--channels")) {
        const auto set = ChannelsOf(*channels);
        if (!set) {
            error = "--channels " + *channels +
                    ": all, or channels 1 to 8 or AL AR FL FR C SUB RL RR, comma separated";
            return std::nullopt;
        }
        request.opening.channels = *set;
    }
    if (const auto seconds = options.Value("--seconds")) {
        request.milliseconds = ParseScaled(*seconds, 3);
        if (!request.milliseconds || *request.milliseconds <= 0) {
            error = "--seconds " + *seconds + ": a number of seconds above 0, to the millisecond";
            return std::nullopt;
        }
    }
    return request;
}

// The generator's window side: there is no dialog, and the main window's refresh is the
// register block it sends.
class ToolToneView final : public stream::ToneGeneratorView {
public:
    explicit ToolToneView(link::BoardProtocol& protocol) : m_protocol(protocol) {}
    void ShowFrequencyText(std::string_view) override {}
    void ShowChannelLabel(std::string_view) override {}
    void ShowSpeaker(int, bool) override {}
    void RefreshAll() override { m_protocol.SendRegisterBlock(); }
    void EnableFirmwareButton() override {}

private:
    link::BoardProtocol& m_protocol;
};

std::string Fixed(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

Outcome RunTone(CommandContext& context) {
    std::string error;
    const std::optional<ToneRequest> request = ParseToneRequest(context.arguments, error);
    if (!request)
        return WrongCommandLine(context.console, error);

    if (auto failed = OpenForStreaming(context.console, context.board))
        return *failed;
    session::BoardSession& board = context.board.Get();
    link::BoardProtocol& protocol = board.Protocol();

    // As "Stream Tone": the serial input, with the word length and format asked for.
    core::ControlState& state = board.State();
    core::PrepareImageForTone(state.RegisterImage);
    if (request->wordBitsIndex)
        core::WriteField(state.RegisterImage, core::Field::SerialBits, *request->wordBitsIndex);
    if (request->alignmentIndex)
        core::WriteField(state.RegisterImage, core::Field::SerialMode, *request->alignmentIndex);
    if (!board.SendRegisterBlock())
        return Outcome{ExitStatus::Failed};

    stream::StreamState streams;
    ToolToneView view(protocol);
    stream::ToneGenerator tone({streams, state, protocol, context.time, context.messages, view});
    // From here on Ctrl-C ends the tone as Close does; the stream's end goes out first.
    platform::TerminationSignals signals;
    tone.Open(request->opening);
    // The generator's own register change (the DPLL's bandwidth) goes to the board now: the
    // tool sends no later block that would take it there.
    const bool sent = board.SendRegisterBlock();

    // The time counts from when the board starts to play, once the ring is full, so the tone
    // sounds for as long as asked however long the filling took.
    std::optional<std::int64_t> playingSince;
    bool interrupted = false;
    bool gone = false;
    while (true) {
        interrupted = signals.TakeSignals();
        gone = board.Device().Gone();
        if (interrupted || gone)
            break;
        const std::int64_t now = context.time.NowMs();
        if (!playingSince && streams.StreamGo.IsSet())
            playingSince = now + stream::kSenderStartDelayMs;
        if (request->milliseconds && playingSince && now - *playingSince >= *request->milliseconds)
            break;
        context.time.SleepMs(kPollMs);
    }
    const std::int64_t played =
        playingSince ? std::max<std::int64_t>(0, context.time.NowMs() - *playingSince) : 0;
    tone.Close();

    const int rate = stream::kToneRates[static_cast<std::size_t>(tone.RateIndex())];
    const int wordBits = stream::kToneWordBits[static_cast<std::size_t>(tone.WordBitsIndex())];
    const std::string alignment = AlignmentName(tone.AlignmentIndex());
    auto table = std::make_unique<stream::ToneTable>();
    stream::FillToneTable(*table, rate, request->opening.frequency);
    const double playedHertz = stream::PlayedToneFrequency(*table, rate);

    Outcome outcome;
    Json channels = Json::array();
    std::string channelText;
    for (int k = 0; k < core::kChannelCount; ++k) {
        if ((tone.Channels() >> k & 1) != 0) {
            channels.push_back(k + 1);
            channelText += " " + std::to_string(k + 1);
        }
    }
    context.console.Say("tone " + std::to_string(request->opening.frequency) + " Hz (" +
                        Fixed(playedHertz, "%.3f") + " Hz played) at " + std::to_string(rate) +
                        " Hz, " + std::to_string(wordBits) + " bit " + alignment + ", channels" +
                        channelText + ", for " +
                        Fixed(static_cast<double>(played) / 1000.0, "%.1f") + " s" +
                        (interrupted ? " (interrupted)" : ""));
    if (gone) {
        context.console.Tell("the board went away during the tone");
        outcome.status = ExitStatus::Failed;
    } else if (!sent) {
        outcome.status = ExitStatus::Failed;
    }
    outcome.fields["hz"] = request->opening.frequency;
    outcome.fields["played_hz"] = playedHertz;
    outcome.fields["rate"] = rate;
    outcome.fields["bits"] = wordBits;
    outcome.fields["align"] = alignment;
    outcome.fields["channels"] = std::move(channels);
    outcome.fields["seconds"] = static_cast<double>(played) / 1000.0;
    outcome.fields["interrupted"] = interrupted;
    if (gone)
        return outcome;
    return WithBoardReport(context.console, board, std::move(outcome));
}

}  // namespace velmor8::cli
