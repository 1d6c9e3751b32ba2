// tone: the tone generator's stream, the window's tone or a measurement signal, until the
// frames asked for have played or the user interrupts it.
#include <cstdio>

#include "cli/commands.h"
#include "cli/register_changes.h"
#include "cli/tone_options.h"
#include "cli/tone_report.h"
#include "core/stream_registers.h"
#include "platform/termination_signals.h"
#include "stream/tone_generator.h"

namespace velmor8::cli {
namespace {

constexpr int kPollMs = 10;

// The generator's window side: there is no dialog, and the main window's refresh is the
// register block it sends.
class ToolToneView final : public stream::ToneGeneratorView {
public:
    // Keeps a reference only, so the protocol must outlive the view.
    explicit ToolToneView(link::BoardProtocol& protocol) : m_protocol(protocol) {}
    void ShowFrequencyText(std::string_view) override {}
    void ShowChannelLabel(std::string_view) override {}
    void ShowSpeaker(int, bool) override {}
    void RefreshAll() override { m_protocol.SendRegisterBlock(); }
    void EnableFirmwareButton() override {}

private:
    link::BoardProtocol& m_protocol;
};

// The format must take exactly one double. Longer text is cut to the 31 characters that fit.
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
    const core::RegisterImage before = state.RegisterImage;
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
    tone.Open(request->opening, request->measurement);
    // The generator's own register change (the DPLL's bandwidth) goes to the board now: the
    // tool sends no later block that would take it there.
    const bool sent = board.SendRegisterBlock();

    // Until the frames asked for have played, or until Ctrl-C.
    bool interrupted = false;
    bool gone = false;
    while (!tone.Ended()) {
        interrupted = signals.TakeSignals();
        gone = board.Device().Gone();
        if (interrupted || gone)
            break;
        context.time.SleepMs(kPollMs);
    }
    tone.Close();
    const std::int64_t frames = tone.FramesPlayed();

    const int rate = stream::kToneRates[static_cast<std::size_t>(tone.RateIndex())];
    const int wordBits = stream::kToneWordBits[static_cast<std::size_t>(tone.WordBitsIndex())];
    const std::string alignment = AlignmentName(tone.AlignmentIndex());
    const bool table = !tone.Signal();
    const stream::SignalPlan plan =
        table ? TableTonePlan(request->opening.frequency, rate, wordBits, tone.Channels())
              : *tone.Signal();
    const stream::PlannedTone* first = plan.tones.empty() ? nullptr : &plan.tones.front();
    const double seconds = static_cast<double>(frames) / rate;

    Outcome outcome;
    Json channels = Json::array();
    std::string channelText;
    for (int k = 0; k < core::kChannelCount; ++k) {
        if ((tone.Channels() >> k & 1) != 0) {
            channels.push_back(k + 1);
            channelText += " " + std::to_string(k + 1);
        }
    }
    const std::string signalText = table ? "tone " + std::to_string(request->opening.frequency) +
                                               " Hz (" + Fixed(first->playedHz, "%.3f") +
                                               " Hz played)"
                                         : SignalText(plan);
    context.console.Say(signalText + (table ? " at " : ", ") + std::to_string(rate) + " Hz, " +
                        std::to_string(wordBits) + " bit " + alignment + ", channels" +
                        channelText + ", for " + Fixed(seconds, "%g") + " s (" +
                        std::to_string(frames) + " frames)" +
                        (interrupted ? " (interrupted)" : ""));
    if (gone) {
        context.console.Tell("the board went away during the tone");
        outcome.status = ExitStatus::Failed;
    } else if (!sent) {
        outcome.status = ExitStatus::Failed;
    }
    outcome.fields["hz"] = first ? HertzValue(first->askedMicrohertz) : Json();
    outcome.fields["played_hz"] = first ? Json(first->playedHz) : Json();
    outcome.fields["rate"] = rate;
    outcome.fields["bits"] = wordBits;
    outcome.fields["align"] = alignment;
    outcome.fields["channels"] = std::move(channels);
    outcome.fields["seconds"] = seconds;
    outcome.fields["interrupted"] = interrupted;
    const Json signalMembers = SignalMembers(plan, table, frames);
    for (const auto& [key, value] : signalMembers.items())
        outcome.fields[key] = value;
    if (interrupted)
        outcome.signal = signals.Received();
    if (!gone)
        outcome = WithBoardReport(context.console, board, std::move(outcome));
    ReportStreamChanges(context.console, before, board.State(), outcome);
    return outcome;
}

}  // namespace velmor8::cli
