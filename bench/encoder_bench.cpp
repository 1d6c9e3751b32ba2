// Stream encoder throughput: the fast encoder, the plain rule one byte at a time, and a
// memcpy of a block of the same size, at 192 kHz (one byte per bit period) and 48 kHz (two).
// The "x_192k_stream" counter is how many 192 kHz streams (12,288,000 bytes/s) one core could
// encode at that speed; the goal is at least 100.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "stream/stream_format.h"
#include "tests/stream/reference_codec.h"

namespace {

using velmor8::stream::Frame;
using velmor8::stream::kStreamBlockBytes;

constexpr double k192kBytesPerSecond = 12'288'000.0;

std::vector<Frame> RandomFrames(std::size_t count) {
    std::mt19937 random(7);
    std::vector<Frame> frames(count);
    for (Frame& frame : frames) {
        for (std::int32_t& sample : frame)
            sample = static_cast<std::int32_t>(random());
    }
    return frames;
}

void Report(benchmark::State& state) {
    const double bytes = static_cast<double>(state.iterations()) * kStreamBlockBytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["x_192k_stream"] =
        benchmark::Counter(bytes / k192kBytesPerSecond, benchmark::Counter::kIsRate);
}

// One block of encoded frames per iteration.
void Fast(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::vector<Frame> frames = RandomFrames(velmor8::stream::FramesPerBlock(rate));
    std::vector<std::uint8_t> block(kStreamBlockBytes);
    for (auto _ : state) {
        std::span<std::uint8_t> rest(block);
        for (const Frame& frame : frames)
            rest = velmor8::stream::EncodeFrame(frame, rate, rest);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

void PlainRule(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::vector<Frame> frames = RandomFrames(velmor8::stream::FramesPerBlock(rate));
    std::vector<std::uint8_t> block(kStreamBlockBytes);
    const std::size_t frameBytes = velmor8::stream::FrameBytes(rate);
    for (auto _ : state) {
        std::uint8_t* out = block.data();
        for (const Frame& frame : frames) {
            velmor8::testing::ReferenceEncode(frame, rate, out);
            out += frameBytes;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

void Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> source(kStreamBlockBytes, 0x5A);
    std::vector<std::uint8_t> block(kStreamBlockBytes);
    for (auto _ : state) {
        std::memcpy(block.data(), source.data(), kStreamBlockBytes);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

BENCHMARK(Fast)->Arg(192000)->Arg(48000);
BENCHMARK(PlainRule)->Arg(192000)->Arg(48000);
BENCHMARK(Memcpy);

}  // namespace
