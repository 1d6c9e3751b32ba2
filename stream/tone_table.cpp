#include "stream/tone_table.h"

#include <cmath>
#include <numbers>

namespace velmor8::stream {

ToneTableShape ShapeToneTable(int sampleRate, int frequency) {
    // Entries per period, counted in the entries the feeder takes, not in frames.
    const double ratio =
        static_cast<double>(sampleRate) * ToneEntriesPerFrame(sampleRate) / frequency;
    const int periods = static_cast<int>(std::floor(kToneTableCapacity / ratio));
    return {static_cast<int>(std::floor(periods * ratio)), periods};
}

void FillToneTable(ToneTable& table, int sampleRate, int frequency) {
    const auto [length, periods] = ShapeToneTable(sampleRate, frequency);
    const double step = static_cast<double>(length) / periods;
    for (int i = 0; i < length; ++i) {
        const double x = i / step;
        const double phase = 2.0 * std::numbers::pi * (x - std::floor(x));
        table.entries[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(std::cos(phase) * static_cast<double>(kTonePeak));
    }
    table.length = length;
    table.periods = periods;
}

double PlayedToneFrequency(const ToneTable& table, int sampleRate) {
    const double entriesPerSecond =
        static_cast<double>(sampleRate) * ToneEntriesPerFrame(sampleRate);
    return entriesPerSecond * table.periods / table.length;
}

}  // namespace velmor8::stream
