#include "stream/signal_plan.h"

#include <cmath>
#include <numbers>
#include <numeric>

#include "stream/tone_table.h"

namespace velmor8::stream {
namespace {

ToneStep Reduced(std::int64_t cycles, std::int64_t frames) {
    const std::int64_t common = std::gcd(cycles, frames);
    return common == 0 ? ToneStep{} : ToneStep{cycles / common, frames / common};
}

std::int64_t MicrohertzPerSecondOfFrames(int sampleRate) {
    return static_cast<std::int64_t>(sampleRate) * kMicrohertzPerHertz;
}

ToneStep StepFor(const SignalRequest& request, std::int64_t microhertz, int sampleRate) {
    switch (request.frequencyRule) {
        case FrequencyRule::Table: {
            // The window's table: `periods` cycles in `length` entries, which the feeder takes
            // two to a frame at 48 kHz and below.
            const int hertz = static_cast<int>(microhertz / kMicrohertzPerHertz);
            const ToneTableShape shape = ShapeToneTable(sampleRate, hertz);
            return Reduced(std::int64_t{shape.periods} * ToneEntriesPerFrame(sampleRate),
                           shape.length);
        }
        case FrequencyRule::Exact:
            return Reduced(microhertz, MicrohertzPerSecondOfFrames(sampleRate));
        case FrequencyRule::Bins:
            return Reduced(NearestWholeCycles(microhertz, sampleRate, request.bins), request.bins);
    }
    return {};
}

PlannedTone Planned(const SignalRequest& request, const SignalTone& tone, int sampleRate,
                    int wordBits, ToneChannelSet channels) {
    PlannedTone planned;
    planned.askedMicrohertz = tone.microhertz;
    planned.step = StepFor(request, tone.microhertz, sampleRate);
    planned.playedHz = static_cast<double>(sampleRate) * static_cast<double>(planned.step.cycles) /
                       static_cast<double>(planned.step.frames);
    planned.levelDb = request.levelDb + tone.levelDb;
    planned.amplitude =
        static_cast<double>(FullScale(wordBits)) * std::pow(10.0, planned.levelDb / 20.0);
    planned.peak = std::llround(planned.amplitude);
    planned.channels = tone.channels == 0 ? channels : tone.channels;
    return planned;
}

PlannedTone JTestTone(int sampleRate, int wordBits, ToneChannelSet channels) {
    PlannedTone planned;
    planned.askedMicrohertz = MicrohertzPerSecondOfFrames(sampleRate) / kJTestTonePeriod;
    planned.step = {1, kJTestTonePeriod};
    planned.playedHz = static_cast<double>(sampleRate) / kJTestTonePeriod;
    planned.peak = std::int64_t{1} << (wordBits - 2);
    planned.amplitude = static_cast<double>(planned.peak) * std::numbers::sqrt2;
    planned.levelDb =
        20.0 * std::log10(planned.amplitude / static_cast<double>(FullScale(wordBits)));
    planned.channels = channels;
    return planned;
}

}  // namespace

std::int64_t NearestWholeCycles(std::int64_t microhertz, int sampleRate, std::int64_t frames) {
    // Cycles in `frames` frames: microhertz x frames / (rate x 10^6), which fits 64 bits for
    // every frequency below half the rate and every FFT length up to kMostBins.
    const std::int64_t divisor = MicrohertzPerSecondOfFrames(sampleRate);
    return (microhertz * frames + divisor / 2) / divisor;
}

SignalPlan PlanSignal(const SignalRequest& request, int sampleRate, int wordBits,
                      ToneChannelSet channels) {
    SignalPlan plan;
    plan.kind = request.kind;
    plan.sampleRate = sampleRate;
    plan.wordBits = wordBits;
    plan.channels = channels;
    plan.dither = request.dither;
    plan.seed = request.seed;
    if (request.kind == SignalKind::JTest) {
        plan.frequencyRule = FrequencyRule::Exact;
        plan.tones.push_back(JTestTone(sampleRate, wordBits, channels));
        plan.levelDb = plan.tones.front().levelDb;
        return plan;
    }
    if (request.kind == SignalKind::Silence)
        return plan;
    plan.frequencyRule = request.frequencyRule;
    plan.bins = request.frequencyRule == FrequencyRule::Bins ? request.bins : 0;
    plan.levelDb = request.levelDb;
    for (const SignalTone& tone : request.tones)
        plan.tones.push_back(Planned(request, tone, sampleRate, wordBits, channels));
    return plan;
}

}  // namespace velmor8::stream
