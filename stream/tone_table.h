// The tone generator's table: a whole number of periods of a full-scale cosine, which the
// tone's feeder plays round and round. A table that holds whole periods joins up without a
// click at its end; the price is a tone a little above the asked-for frequency where the
// period is not a whole number of entries.
#pragma once

#include <array>
#include <cstdint>

#include "stream/stream_format.h"

namespace velmor8::stream {

inline constexpr int kToneTableCapacity = 9600;
// One below the largest 32-bit sample, so the cosine's peak and trough are symmetric.
inline constexpr std::int32_t kTonePeak = 2147483646;

struct ToneTable {
    std::array<std::int32_t, kToneTableCapacity> entries{};
    // Valid entries, 1 to kToneTableCapacity.
    int length = 1;
    // Whole periods in those entries.
    int periods = 1;
};

// How many table entries the feeder takes per frame: two at 48000 Hz and below, where each
// bit period goes out twice and the frame's first byte carries an entry of its own.
constexpr int ToneEntriesPerFrame(int sampleRate) {
    return DoublesBitPeriods(sampleRate) ? 2 : 1;
}

// The table's size for a frequency at a rate: as many whole periods as fit, and the entries
// they take.
struct ToneTableShape {
    int length = 1;
    int periods = 1;
};
ToneTableShape ShapeToneTable(int sampleRate, int frequency);

// Fills the table with as many whole periods of the frequency as fit, for a stream at this
// rate. The frequency is from 20 Hz up, so at least one period fits.
void FillToneTable(ToneTable& table, int sampleRate, int frequency);

// The frequency the table plays at this rate, in Hz: the frequency it was filled for or a
// little above.
double PlayedToneFrequency(const ToneTable& table, int sampleRate);

}  // namespace velmor8::stream
