// The tone generator's behaviour, without its dialog: it streams a full-scale cosine to one
// channel or to all eight from the moment it opens until it closes, and every change of
// frequency, channel, rate, word width or alignment takes effect on the running stream.
// Everything here runs on the user-interface thread; the feeder and the sender run on their
// own, started by Open and ended by Close.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/register_image.h"
#include "core/time_source.h"
#include "core/user_messages.h"
#include "link/board_protocol.h"
#include "stream/signal_feeder.h"
#include "stream/signal_request.h"
#include "stream/stream_engine.h"
#include "stream/tone_feeder.h"
#include "stream/tone_frequency_input.h"

namespace velmor8::stream {

// The rate list's entries, top to bottom, in Hz.
inline constexpr std::array<int, 6> kToneRates{192000, 176400, 96000, 88200, 48000, 44100};
inline constexpr int kToneOpeningRateIndex = 2;  // 96 kHz
// The bit-width list's entries, top to bottom: entry k is the serial-bits field's value k.
inline constexpr std::array<int, 3> kToneWordBits{24, 20, 16};

// Register 10 is held muted this long before a new serial format, and this long after it,
// so the DACs never play the switch.
inline constexpr int kFormatMuteMs = 100;
inline constexpr int kFormatSettleMs = 1000;

// What the tone generator changes outside itself: the controls of its dialog, and the main
// window.
class ToneGeneratorView {
public:
    virtual ~ToneGeneratorView() = default;
    virtual void ShowFrequencyText(std::string_view text) = 0;
    virtual void ShowChannelLabel(std::string_view text) = 0;
    // order: the speaker's place in kToneSpeakers.
    virtual void ShowSpeaker(int order, bool on) = 0;
    // The main window shows the register image and sends it when a board is connected.
    virtual void RefreshAll() = 0;
    virtual void EnableFirmwareButton() = 0;
};

// What the tone starts with: the dialog's opening values, 1000 Hz at 96 kHz on all eight
// channels, unless a caller asks for others before the first block is filled.
struct ToneOpening {
    int rateIndex = kToneOpeningRateIndex;
    int frequency = kDefaultToneFrequency;  // from 20 Hz to half the rate
    ToneChannelSet channels = kAllToneChannelsSet;
};

// What a caller without the dialog may ask for besides: how many frames play before the
// stream ends by itself with its closing silence (none: until Close), and a measurement signal
// in place of the table's tone, one that SignalProblem passes at the rate on the channels. The
// signal is planned for the word length the register image holds and plays as it opened: the
// dialog's controls change the table's tone only.
struct ToneMeasurement {
    std::optional<std::int64_t> frames;
    std::optional<SignalRequest> signal;
};

struct ToneGeneratorContext {
    StreamState& streams;
    core::ControlState& control;
    link::BoardProtocol& protocol;
    core::TimeSource& time;
    core::UserMessages& messages;
    ToneGeneratorView& view;
};

class ToneGenerator {
public:
    explicit ToneGenerator(const ToneGeneratorContext& context);
    // A tone still running is stopped and awaited; the view is left alone.
    ~ToneGenerator();
    ToneGenerator(const ToneGenerator&) = delete;
    ToneGenerator& operator=(const ToneGenerator&) = delete;

    // Opens with the opening values and the lists set from the register image, programs the
    // clock when a board is there, and starts the stream. The board has its stream endpoint:
    // the main window checked it before it opened the generator.
    void Open(const ToneOpening& opening = {}, const ToneMeasurement& measurement = {});
    // "Set" with the frequency box's text.
    void Set(std::string_view text);
    // A left click at a client point: the channel picker.
    void Click(int x, int y);
    // A new selection in the rate, bit-width or alignment list.
    void SelectRate(int index);
    void SelectWordBits(int index);
    void SelectAlignment(int index);
    // "Close" and Escape: the stream ends, and has ended when this returns.
    void Close();

    int RateIndex() const { return m_rateIndex; }
    int WordBitsIndex() const { return m_wordBitsIndex; }
    int AlignmentIndex() const { return m_alignmentIndex; }
    // 0 to 7 while one channel plays, kAllToneChannels while all eight do.
    int ToneChannel() const;
    ToneChannelSet Channels() const { return m_channels; }
    const std::array<int, 8>& Frequencies() const { return m_frequency; }
    // The rate the clock was last programmed for.
    int ClockRate() const { return m_clockRate; }
    // The measurement signal the stream plays, as planned; nothing for the table's tone.
    const std::optional<SignalPlan>& Signal() const { return m_signal; }
    // True once a stream limited to a number of frames has played them and ended.
    bool Ended() const { return m_streams.FeederFinished.IsSet(); }
    // The frames of the source sent to the board so far (all of them once it has ended): with
    // a limit, exactly that many at the end.
    std::int64_t FramesPlayed() const;

private:
    int SelectedFrequency() const;
    void SetSelectedFrequency(int hertz);
    void RebuildToneTable();
    // The list handlers' common part: mute, the new field value (and what the tone makes of
    // it), the image to the board, settle, unmute.
    void ChangeSerialFormat(core::Field field, int value,
                            const std::function<void(ToneSettings&)>& apply);

    StreamState& m_streams;
    core::ControlState& m_control;
    link::BoardProtocol& m_protocol;
    core::TimeSource& m_time;
    core::UserMessages& m_messages;
    ToneGeneratorView& m_view;

    // Allocated once with the generator: the table is too large to sit anywhere else.
    std::unique_ptr<ToneSource> m_source;
    ToneFeeder m_feeder;
    std::optional<SignalPlan> m_signal;
    std::unique_ptr<SignalFeeder> m_signalFeeder;  // while a measurement signal plays
    std::optional<std::int64_t> m_frameLimit;
    StreamEngine m_engine;
    bool m_streaming = false;

    std::array<int, 8> m_frequency{};
    // The channel picker chooses one channel or all eight; a caller may open on any set.
    ToneChannelSet m_channels = kAllToneChannelsSet;
    int m_rateIndex = kToneOpeningRateIndex;
    int m_wordBitsIndex = 0;
    int m_alignmentIndex = 0;
    int m_clockRate = kToneRates[kToneOpeningRateIndex];
};

}  // namespace velmor8::stream
