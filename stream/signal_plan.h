// What a measurement signal plays, worked out from a request for one rate and word length:
// each tone's frequency as an exact fraction of the rate, its amplitude in steps of the word's
// last bit and the peak that gives, and the channels it sounds on. SignalGenerator plays a
// plan; a report of what played reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "stream/signal_request.h"

namespace velmor8::stream {

// An FFT for coherent sampling: from this many frames to this many.
inline constexpr std::int64_t kFewestBins = 16;
inline constexpr std::int64_t kMostBins = std::int64_t{1} << 24;

// The J-test: a quarter of the rate, its samples at half full scale, up, up, down, down
// (a cosine at 45 degrees, whose peak between the samples is -3 dBFS), and every sample one
// step of the last bit lower in the second half of each 192 frames.
inline constexpr int kJTestTonePeriod = 4;
inline constexpr int kJTestTogglePeriod = 192;

// The largest sample of a word of this length; the window's tone peaks there too, and
// samples never go beyond it in either direction.
constexpr std::int64_t FullScale(int wordBits) {
    return (std::int64_t{1} << (wordBits - 1)) - 1;
}

// A frequency as a fraction of the rate: `cycles` periods in `frames` frames, in lowest terms.
struct ToneStep {
    std::int64_t cycles = 0;
    std::int64_t frames = 1;
};

// The whole number of cycles in `frames` frames nearest to the frequency (a half rounds up).
std::int64_t NearestWholeCycles(std::int64_t microhertz, int sampleRate, std::int64_t frames);

struct PlannedTone {
    std::int64_t askedMicrohertz = 0;
    ToneStep step;
    double playedHz = 0.0;
    double levelDb = 0.0;    // the signal's level and its own together
    double amplitude = 0.0;  // in steps of the word's last bit, not rounded
    std::int64_t peak = 0;   // its largest sample alone
    ToneChannelSet channels = 0;
};

struct SignalPlan {
    SignalKind kind = SignalKind::Tones;
    FrequencyRule frequencyRule = FrequencyRule::Table;
    std::int64_t bins = 0;
    int sampleRate = 0;
    int wordBits = 24;
    ToneChannelSet channels = kAllToneChannelsSet;
    double levelDb = 0.0;
    // Tones: every tone. J-test: its quarter-rate tone. Silence: none.
    std::vector<PlannedTone> tones;
    SignalDither dither = SignalDither::None;
    std::uint64_t seed = 0;
};

// The request must have passed SignalProblem for this rate and these channels.
SignalPlan PlanSignal(const SignalRequest& request, int sampleRate, int wordBits,
                      ToneChannelSet channels);

}  // namespace velmor8::stream
