/*
 * Fills tone tables for fixed rates and frequencies and compares their period count, length and
 * samples with worked results. One test runs a list of cases, the other follows the shortest
 * period entry by entry.
 */
#include "stream/tone_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace velmor8::stream {
namespace {

struct TableCase {
    int rate;
    int frequency;
    int periods;
    int length;
};

TEST(ToneTable, HoldsWholePeriodsAndPlaysAtOrJustAboveTheFrequency) {
    const TableCase cases[] = {
        {96000, 1000, 100, 9600},
        // Doubled ratio at 48 kHz and below: 2 x 44100 / 997 entries per period.
        {44100, 997, 108, 9554},
        {192000, 20, 1, 9600},
        {192000, 96000, 4800, 9600},
        {48000, 1000, 100, 9600},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz at " << c.rate);
        auto table = std::make_unique<ToneTable>();
        FillToneTable(*table, c.rate, c.frequency);
        EXPECT_EQ(table->periods, c.periods);
        EXPECT_EQ(table->length, c.length);
        EXPECT_EQ(table->entries[0], kTonePeak);

        // A length cut to whole entries shortens the period, so the tone may run slightly high but
        // not low: 108 periods in 9554 entries at 2 x 44100 Hz play at about 997.03 Hz for 997.
        const double played = PlayedToneFrequency(*table, c.rate);
        EXPECT_GE(played, c.frequency);
        EXPECT_LT(played, c.frequency + 0.05);

        const auto valid = table->entries.begin() + table->length;
        EXPECT_EQ(*std::max_element(table->entries.begin(), valid), kTonePeak);
        EXPECT_GE(*std::min_element(table->entries.begin(), valid), -kTonePeak);
    }
}

TEST(ToneTable, TheHighestToneAlternatesBetweenPeakAndTrough) {
    auto table = std::make_unique<ToneTable>();
    FillToneTable(*table, 192000, 96000);
    // 192000 / 96000 leaves two entries per period, so each one falls on an extreme.
    for (int i = 0; i < table->length; ++i)
        ASSERT_EQ(table->entries[static_cast<std::size_t>(i)], i % 2 == 0 ? kTonePeak : -kTonePeak)
            << i;
}

}  // namespace
}  // namespace velmor8::stream
