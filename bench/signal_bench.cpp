// The measurement signals' feeder filling one 192 kHz block after another, eight channels at
// 24 bits in I2S, beside the window's table tone. The "x_192k_stream" counter is how many
// 192 kHz eight-channel streams (12,288,000 bytes/s) one core could feed at that speed; the
// goal for the slowest signal, an exact frequency dithered on all eight channels, is at
// least 50.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "stream/signal_feeder.h"
#include "stream/tone_feeder.h"

namespace {

namespace stream = velmor8::stream;

constexpr double k192kBytesPerSecond = 12'288'000.0;
constexpr int kRate = 192000;
constexpr int kWordBits = 24;

void Report(benchmark::State& state) {
    const double bytes = static_cast<double>(state.iterations()) * stream::kStreamBlockBytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["x_192k_stream"] =
        benchmark::Counter(bytes / k192kBytesPerSecond, benchmark::Counter::kIsRate);
}

void FillBlocks(benchmark::State& state, stream::StreamFeeder& feeder) {
    std::vector<std::uint8_t> block(stream::kStreamBlockBytes);
    for (auto _ : state) {
        feeder.FillBlock(stream::StreamBlock(block));
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

stream::SignalTone Tone(std::int64_t hertz, stream::ToneChannelSet channels = 0) {
    return {hertz * stream::kMicrohertzPerHertz, 0.0, channels};
}

void Signal(benchmark::State& state, stream::SignalRequest request) {
    const stream::SignalPlan plan =
        stream::PlanSignal(request, kRate, kWordBits, stream::kAllToneChannelsSet);
    stream::SignalFeeder feeder(plan, stream::kToneI2s, std::nullopt);
    FillBlocks(state, feeder);
}

stream::SignalRequest Exact(bool dithered) {
    stream::SignalRequest request;
    request.tones = {Tone(997)};
    request.levelDb = -1.0;
    request.frequencyRule = stream::FrequencyRule::Exact;
    request.dither = dithered ? stream::SignalDither::Tpdf : stream::SignalDither::None;
    request.seed = 1;
    return request;
}

void ExactDithered(benchmark::State& state) {
    Signal(state, Exact(true));
}

void ExactUndithered(benchmark::State& state) {
    Signal(state, Exact(false));
}

// Each channel at its own exact frequency, dithered: eight cosines a frame.
void PerChannelDithered(benchmark::State& state) {
    stream::SignalRequest request = Exact(true);
    request.tones.clear();
    for (int k = 0; k < 8; ++k)
        request.tones.push_back(Tone(1000 + 100 * k, stream::ToneChannelSetOf(k)));
    Signal(state, request);
}

void SmpteDithered(benchmark::State& state) {
    stream::SignalRequest request = Exact(true);
    request.tones = *stream::NamedTwinTones("smpte");
    Signal(state, request);
}

void JTest(benchmark::State& state) {
    stream::SignalRequest request;
    request.kind = stream::SignalKind::JTest;
    Signal(state, request);
}

void SilenceDithered(benchmark::State& state) {
    stream::SignalRequest request = Exact(true);
    request.kind = stream::SignalKind::Silence;
    Signal(state, request);
}

// The window's tone, for comparison: the table stepped, one entry a frame.
void TableTone(benchmark::State& state) {
    stream::StreamState streams;
    streams.StreamSampleRate.Store(kRate);
    auto source = std::make_unique<stream::ToneSource>();
    stream::FillToneTable(stream::ToneSource::Hold(*source)->table, kRate, 997);
    stream::ToneFeeder feeder(streams, *source);
    FillBlocks(state, feeder);
}

BENCHMARK(ExactDithered);
BENCHMARK(ExactUndithered);
BENCHMARK(PerChannelDithered);
BENCHMARK(SmpteDithered);
BENCHMARK(JTest);
BENCHMARK(SilenceDithered);
BENCHMARK(TableTone);

}  // namespace
