#include "stream/tone_generator.h"

#include <algorithm>
#include <bit>
#include <string>

#include "core/stream_registers.h"
#include "core/user_mute.h"
#include "stream/tone_channel_picker.h"
#include "stream/tone_frequency_input.h"

namespace velmor8::stream {
namespace {

// The lists have no entry for the fields' value 3; it shows as the first entry.
int ListIndexOf(int fieldValue) {
    return fieldValue == 3 ? 0 : fieldValue;
}

std::string FrequencyText(int hertz) {
    return std::to_string(hertz);
}

}  // namespace

ToneGenerator::ToneGenerator(const ToneGeneratorContext& context)
    : m_streams(context.streams),
      m_control(context.control),
      m_protocol(context.protocol),
      m_time(context.time),
      m_messages(context.messages),
      m_view(context.view),
      m_source(std::make_unique<ToneSource>()),
      m_feeder(context.streams, *m_source),
      m_engine(context.streams) {
    m_frequency.fill(kDefaultToneFrequency);
}

// Covers a generator destroyed without Close: the running stream still uses m_feeder and m_source,
// so it must have ended before the members go.
ToneGenerator::~ToneGenerator() {
    if (!m_streaming)
        return;
    m_streams.ToneRunning.Set(false);
    m_engine.WaitUntilEnded();
}

void ToneGenerator::Open(const ToneOpening& opening, const ToneMeasurement& measurement) {
    m_channels = opening.channels;
    if (m_channels == kAllToneChannelsSet)
        m_view.ShowChannelLabel(kAllChannelsLabel);
    for (int order = 0; order < static_cast<int>(kToneSpeakers.size()); ++order) {
        const int channel = kToneSpeakers[static_cast<std::size_t>(order)].channel;
        m_view.ShowSpeaker(order, (m_channels >> channel & 1) != 0);
    }

    m_streams.SerialFormatLocked.Set(true);
    m_rateIndex = opening.rateIndex;
    core::RegisterImage& image = m_control.RegisterImage;
    m_wordBitsIndex = ListIndexOf(core::ReadField(image, core::Field::SerialBits));
    m_alignmentIndex = ListIndexOf(core::ReadField(image, core::Field::SerialMode));
    {
        const ToneSource::Hold settings(*m_source);
        settings->wordBits = kToneWordBits[static_cast<std::size_t>(m_wordBitsIndex)];
        settings->serialMode = m_alignmentIndex;
    }
    m_view.ShowFrequencyText(FrequencyText(opening.frequency));

    m_clockRate = kToneRates[static_cast<std::size_t>(m_rateIndex)];
    if (m_protocol.Endpoints().command)
        m_protocol.SetBoardSampleRate(m_clockRate);
    // The DPLL's widest setting locks onto the stream's clock fastest; the next register
    // block takes it to the board.
    core::WriteField(image, core::Field::DpllBandwidth, core::kStreamDpllBandwidth);

    m_frequency.fill(opening.frequency);
    RebuildToneTable();

    m_frameLimit = measurement.frames;
    m_feeder.LimitFrames(measurement.frames);
    m_signal.reset();
    m_signalFeeder.reset();
    if (measurement.signal) {
        m_signal = PlanSignal(*measurement.signal, m_clockRate,
                              kToneWordBits[static_cast<std::size_t>(m_wordBitsIndex)], m_channels);
        m_signalFeeder =
            std::make_unique<SignalFeeder>(*m_signal, m_alignmentIndex, measurement.frames);
    }
    StreamFeeder& feeder = m_signalFeeder ? static_cast<StreamFeeder&>(*m_signalFeeder) : m_feeder;
    m_streaming = true;
    m_engine.Start(feeder, m_streams.ToneRunning, *m_protocol.Endpoints().stream);
}

void ToneGenerator::Set(std::string_view text) {
    // The limit follows the current rate: at 48000 Hz "24k" is accepted and "25k" is out of range.
    // A refused text does not keep the old frequency but sets the default.
    const FrequencyInput input = ParseToneFrequency(text, m_streams.StreamSampleRate.Load());
    int hertz = input.hertz;
    if (input.verdict != FrequencyInput::Verdict::Accepted) {
        m_messages.Inform(input.verdict == FrequencyInput::Verdict::WrongFormat
                              ? kWrongFrequencyFormatText
                              : kInvalidFrequencyText);
        m_view.ShowFrequencyText(FrequencyText(kDefaultToneFrequency));
        hertz = kDefaultToneFrequency;
    }
    SetSelectedFrequency(hertz);
    RebuildToneTable();
}

void ToneGenerator::Click(int x, int y) {
    // Read before m_channels changes, because a click between the speakers gives this frequency to
    // all eight channels: with Front Left alone at 440 Hz, all of them get 440.
    const int remembered = SelectedFrequency();
    for (int order = 0; order < static_cast<int>(kToneSpeakers.size()); ++order)
        m_view.ShowSpeaker(order, false);

    if (const std::optional<int> order = SpeakerAt(x, y)) {
        const ToneSpeaker& speaker = kToneSpeakers[static_cast<std::size_t>(*order)];
        m_view.ShowChannelLabel(speaker.label);
        m_view.ShowSpeaker(*order, true);
        m_channels = ToneChannelSetOf(speaker.channel);
        // m_channels is already the clicked speaker's, so this shows the frequency that channel
        // was last given.
        m_view.ShowFrequencyText(FrequencyText(SelectedFrequency()));
    } else {
        m_view.ShowChannelLabel(kAllChannelsLabel);
        m_channels = kAllToneChannelsSet;
        m_frequency.fill(remembered);
        for (int each = 0; each < static_cast<int>(kToneSpeakers.size()); ++each)
            m_view.ShowSpeaker(each, true);
        m_view.ShowFrequencyText(FrequencyText(remembered));
    }
    RebuildToneTable();
}

void ToneGenerator::SelectRate(int index) {
    m_rateIndex = index;
    RebuildToneTable();
}

void ToneGenerator::SelectWordBits(int index) {
    m_wordBitsIndex = index;
    ChangeSerialFormat(core::Field::SerialBits, index, [index](ToneSettings& settings) {
        settings.wordBits = kToneWordBits[static_cast<std::size_t>(index)];
    });
}

void ToneGenerator::SelectAlignment(int index) {
    m_alignmentIndex = index;
    // The temporary hold ends with this statement. It must, since ChangeSerialFormat takes the
    // same mutex again and std::mutex is not recursive.
    ToneSource::Hold(*m_source)->serialMode = index;
    ChangeSerialFormat(core::Field::SerialMode, index, [](ToneSettings&) {});
}

// The first register block carries the mute and the second the new field together with the
// restored mute state, so the format changes between the two waits while the DACs are muted.
void ToneGenerator::ChangeSerialFormat(core::Field field, int value,
                                       const std::function<void(ToneSettings&)>& apply) {
    core::RegisterImage& image = m_control.RegisterImage;
    // A user who had muted the DACs finds them muted afterwards too.
    const bool userMuted = core::BeginChangeMute(image);
    m_protocol.SendRegisterBlock();
    m_time.SleepMs(kFormatMuteMs);

    // The hold lasts for this call only; kept through the sleeps, it would stop the feeder from
    // filling blocks.
    apply(*ToneSource::Hold(*m_source));
    core::WriteField(image, field, value);
    m_view.RefreshAll();

    m_time.SleepMs(kFormatSettleMs);
    core::EndChangeMute(image, userMuted);
    m_protocol.SendRegisterBlock();
}

void ToneGenerator::Close() {
    // Cleared before the wait, because the feeder runs for as long as this flag is set.
    m_streams.ToneRunning.Set(false);
    m_streams.SerialFormatLocked.Set(false);
    m_engine.WaitUntilEnded();
    m_streaming = false;
    m_view.EnableFirmwareButton();
}

std::int64_t ToneGenerator::FramesPlayed() const {
    const std::int64_t sent =
        std::int64_t{m_streams.BlocksSent.Load()} *
        static_cast<std::int64_t>(FramesPerBlock(m_streams.StreamSampleRate.Load()));
    return m_frameLimit ? std::min(*m_frameLimit, sent) : sent;
}

int ToneGenerator::ToneChannel() const {
    // A set of 0x04 gives channel 2; a set of several channels, but not all, gives its lowest.
    return m_channels == kAllToneChannelsSet ? kAllToneChannels : std::countr_zero(m_channels);
}

// The frequency of the first channel that plays; with all eight that is channel 1's.
int ToneGenerator::SelectedFrequency() const {
    // m_channels must not be empty: for 0 the count would be 8, one past the last channel.
    return m_frequency[static_cast<std::size_t>(std::countr_zero(m_channels))];
}

void ToneGenerator::SetSelectedFrequency(int hertz) {
    for (std::size_t k = 0; k < m_frequency.size(); ++k) {
        if ((m_channels >> k & 1) != 0)
            m_frequency[k] = hertz;
    }
}

void ToneGenerator::RebuildToneTable() {
    const int rate = kToneRates[static_cast<std::size_t>(m_rateIndex)];
    {
        // The rate is stored under the same hold as the table, since the feeder reads both under
        // its own hold; a block is thus never encoded at one rate from a table built for another.
        const ToneSource::Hold settings(*m_source);
        m_streams.StreamSampleRate.Store(rate);
        settings->channels = m_channels;
        // There is one table for all channels, so a set of several plays the frequency of its
        // lowest channel.
        FillToneTable(settings->table, rate, SelectedFrequency());
    }
    // Only a new rate goes to the board; a change of frequency or channel ends here.
    if (rate == m_clockRate)
        return;
    if (m_protocol.Endpoints().command)
        m_protocol.SetBoardSampleRate(rate);
    m_clockRate = rate;
}

}  // namespace velmor8::stream
