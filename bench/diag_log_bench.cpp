// What a diagnostic log statement costs: one that is off, as every statement is unless the
// user turned its category on, beside a loop with no statement at all; and one that is on,
// with a sink that drops the text, for what making the text costs. The statements carry the
// kind of arguments the stream's messages do (numbers and a text).

#include <benchmark/benchmark.h>

#include "diag/log.h"

namespace {

using velmor8::diag::Category;
using velmor8::diag::Level;

class DroppingSink final : public velmor8::diag::LogSink {
public:
    void Write(Category, Level, std::string_view message) override {
        benchmark::DoNotOptimize(message.data());
    }
};

void NoStatement(benchmark::State& state) {
    int block = 0;
    for (auto _ : state) {
        ++block;
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(NoStatement);

void StatementOff(benchmark::State& state) {
    velmor8::diag::DisableAll();
    int block = 0;
    for (auto _ : state) {
        ++block;
        VELMOR8_LOG(Stream, Debug) << "waited about " << block << " ms for block " << block % 64;
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(StatementOff);

void StatementOnIntoADroppingSink(benchmark::State& state) {
    DroppingSink sink;
    velmor8::diag::SetSink(&sink);
    velmor8::diag::Enable(Category::Stream, Level::Debug, true);
    int block = 0;
    for (auto _ : state) {
        ++block;
        VELMOR8_LOG(Stream, Debug) << "waited about " << block << " ms for block " << block % 64;
        benchmark::DoNotOptimize(block);
    }
    velmor8::diag::DisableAll();
    velmor8::diag::SetSink(nullptr);
}
BENCHMARK(StatementOnIntoADroppingSink);

}  // namespace
