// The measurement signals the tone can play instead of the window's table tone, as a caller
// asks for them: tones at a level below full scale, several at once or one per channel, at
// the table's frequency, exactly at the one asked or snapped to an analyser's FFT bin, the
// J-test and digital silence, each with or without triangular dither. SignalProblem says what
// is wrong with a request before anything plays; PlanSignal (signal_plan.h) turns a good one
// into what plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stream/tone_channel_picker.h"

namespace velmor8::stream {

// Frequencies are kept to the microhertz as integers, so that an exact tone plays the
// decimal number it was given and not the binary fraction nearest to it.
inline constexpr std::int64_t kMicrohertzPerHertz = 1'000'000;
// Levels in dBFS: the peak's height against the word's full scale.
inline constexpr double kLowestSignalLevelDb = -140.0;

enum class SignalKind {
    Tones,    // one or more cosines
    JTest,    // the quarter-rate tone with the least significant bit toggled at a 192nd
    Silence,  // zero samples: only the dither, when there is one
};

enum class FrequencyRule {
    Table,  // as the window's table plays it: the asked frequency or a little above
    Exact,  // the asked frequency, computed sample by sample
    Bins,   // the nearest whole number of cycles in `bins` frames, computed likewise
};

enum class SignalDither { None, Tpdf };

struct SignalTone {
    std::int64_t microhertz = 1000 * kMicrohertzPerHertz;
    // Added to the signal's level: a twin tone's parts sit below the level of their sum.
    double levelDb = 0.0;
    // The channels it sounds on, within those the signal plays on; 0: on all of them.
    ToneChannelSet channels = 0;
};

struct SignalRequest {
    SignalKind kind = SignalKind::Tones;
    // Tones only. Tones that share a channel add up there.
    std::vector<SignalTone> tones{SignalTone{}};
    // Tones only: 0 is the window's full scale; the tones' own levels come on top.
    double levelDb = 0.0;
    FrequencyRule frequencyRule = FrequencyRule::Table;
    std::int64_t bins = 0;  // with FrequencyRule::Bins, the FFT's length in frames
    SignalDither dither = SignalDither::None;
    std::uint64_t seed = 0;  // the dither's
};

// "997 Hz", or "997.300000 Hz" for a frequency that is no whole number of hertz.
std::string HertzText(std::int64_t microhertz);

// The twin tones of the intermodulation standards, their sum at full scale: "smpte" is 60 Hz
// and 7 kHz at four to one, "ccif" 19 and 20 kHz at one to one. Nothing for another name.
std::optional<std::vector<SignalTone>> NamedTwinTones(std::string_view name);

// Why the request cannot play at this rate on these channels, in words for the user; empty
// when it can. It checks every rule that PlanSignal relies on.
std::string SignalProblem(const SignalRequest& request, int sampleRate, ToneChannelSet channels);

}  // namespace velmor8::stream
