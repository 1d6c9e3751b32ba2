#include "stream/signal_request.h"

#include <cmath>
#include <cstdio>

#include "stream/signal_plan.h"
#include "stream/stream_format.h"
#include "stream/tone_frequency_input.h"

namespace velmor8::stream {
namespace {

// Sums of amplitudes are computed from levels in dB, so a sum meant to be exactly full scale
// may come out an ulp or two above it.
constexpr double kFullScaleSlack = 1e-9;

std::string Decibels(double level) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dBFS", level);
    return text;
}

std::string ToneProblem(const SignalRequest& request, const SignalTone& tone, int sampleRate,
                        ToneChannelSet channels) {
    if ((tone.channels & ~channels) != 0)
        return "a tone is meant for a channel the signal does not play on";
    const std::int64_t lowest = kLowestToneFrequency * kMicrohertzPerHertz;
    const std::int64_t highest = static_cast<std::int64_t>(sampleRate / 2) * kMicrohertzPerHertz;
    if (tone.microhertz < lowest || tone.microhertz > highest)
        return HertzText(tone.microhertz) + " is outside 20 Hz to half the rate, " +
               std::to_string(sampleRate / 2) + " Hz";
    if (request.frequencyRule == FrequencyRule::Table && tone.microhertz % kMicrohertzPerHertz != 0)
        return HertzText(tone.microhertz) +
               ": a fraction of a hertz plays only at the exact frequency or on a bin";
    const double level = request.levelDb + tone.levelDb;
    if (!(level <= 0.0 && level >= kLowestSignalLevelDb))
        return "a tone at " + Decibels(level) + ": levels go from 0 down to -140 dBFS";
    if (request.frequencyRule == FrequencyRule::Bins) {
        const std::int64_t cycles = NearestWholeCycles(tone.microhertz, sampleRate, request.bins);
        if (cycles == 0 || 2 * cycles > request.bins)
            return HertzText(tone.microhertz) + " has no whole number of cycles in " +
                   std::to_string(request.bins) + " frames below half the rate";
    }
    return {};
}

}  // namespace

std::string HertzText(std::int64_t microhertz) {
    char text[40];
    if (microhertz % kMicrohertzPerHertz == 0)
        std::snprintf(text, sizeof text, "%lld Hz",
                      static_cast<long long>(microhertz / kMicrohertzPerHertz));
    else
        std::snprintf(text, sizeof text, "%.6f Hz",
                      static_cast<double>(microhertz) / kMicrohertzPerHertz);
    return text;
}

std::optional<std::vector<SignalTone>> NamedTwinTones(std::string_view name) {
    const auto share = [](double fraction) { return 20.0 * std::log10(fraction); };
    if (name == "smpte")
        return std::vector<SignalTone>{{60 * kMicrohertzPerHertz, share(0.8), 0},
                                       {7000 * kMicrohertzPerHertz, share(0.2), 0}};
    if (name == "ccif")
        return std::vector<SignalTone>{{19000 * kMicrohertzPerHertz, share(0.5), 0},
                                       {20000 * kMicrohertzPerHertz, share(0.5), 0}};
    return std::nullopt;
}

std::string SignalProblem(const SignalRequest& request, int sampleRate, ToneChannelSet channels) {
    if (channels == 0)
        return "the signal has no channel to play on";
    if (request.kind == SignalKind::JTest && request.dither != SignalDither::None)
        return "the J-test is a bit pattern and plays without dither";
    if (request.kind != SignalKind::Tones)
        return {};
    if (request.tones.empty())
        return "a signal of tones needs at least one tone";
    if (request.frequencyRule == FrequencyRule::Bins &&
        (request.bins < kFewestBins || request.bins > kMostBins))
        return "an FFT of " + std::to_string(request.bins) + " frames: from " +
               std::to_string(kFewestBins) + " to " + std::to_string(kMostBins) + " frames";
    for (const SignalTone& tone : request.tones) {
        if (std::string problem = ToneProblem(request, tone, sampleRate, channels);
            !problem.empty())
            return problem;
    }
    for (int k = 0; k < kFrameSamples; ++k) {
        if ((channels >> k & 1) == 0)
            continue;
        double sum = 0.0;
        for (const SignalTone& tone : request.tones) {
            if (tone.channels == 0 || (tone.channels >> k & 1) != 0)
                sum += std::pow(10.0, (request.levelDb + tone.levelDb) / 20.0);
        }
        if (sum > 1.0 + kFullScaleSlack)
            return "the tones on channel " + std::to_string(k + 1) + " add up to a peak of " +
                   Decibels(20.0 * std::log10(sum)) + ", above full scale";
    }
    return {};
}

}  // namespace velmor8::stream
