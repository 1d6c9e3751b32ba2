// Stream decoder throughput on the emulated board: the decoder alone, and everything the
// sink's drain thread does with a block that has played (decoding, levels, last frame), at
// 192 kHz (one byte per bit period) and 48 kHz (two). The "x_realtime" counter is how many
// streams at that rate one core could keep up with; it must stay well above 1, also in the
// sanitizer builds, or the emulated board falls behind the clock.

#include <benchmark/benchmark.h>

#include <vector>

#include "sim/heard_audio.h"
#include "sim/stream_decoder.h"
#include "tests/sim/stream_encoding.h"

namespace {

using velmor8::sim::Frame;

constexpr std::size_t kBlockBytes = 24576;

std::vector<std::uint8_t> EncodedBlock(int rate) {
    const int width = velmor8::sim::BytesPerBitPeriod(rate);
    const std::size_t frames = kBlockBytes / (velmor8::sim::kBitPeriodsPerFrame * width);
    return velmor8::sim::testing::Encode(velmor8::sim::testing::RandomFrames(frames, 7), width);
}

void Report(benchmark::State& state, int rate) {
    const double bytes = static_cast<double>(state.iterations()) * kBlockBytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["x_realtime"] =
        benchmark::Counter(bytes / static_cast<double>(velmor8::sim::StreamByteRate(rate)),
                           benchmark::Counter::kIsRate);
}

// One block per iteration.
void Decode(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> block = EncodedBlock(rate);
    velmor8::sim::StreamDecoder decoder(velmor8::sim::BytesPerBitPeriod(rate));
    std::vector<Frame> frames;
    frames.reserve(block.size() / velmor8::sim::kBitPeriodsPerFrame);
    for (auto _ : state) {
        frames.clear();
        decoder.Decode(block, frames);
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    Report(state, rate);
}

void Hear(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> block = EncodedBlock(rate);
    velmor8::sim::HeardAudio heard;
    heard.BeginStream(rate);
    for (auto _ : state)
        heard.Hear(block);
    Report(state, rate);
}

BENCHMARK(Decode)->Arg(192000)->Arg(48000);
BENCHMARK(Hear)->Arg(192000)->Arg(48000);

}  // namespace
