/*
 * Feeds typed texts and sample rates to ParseToneFrequency and checks both the verdict and the
 * frequency. A text of the wrong shape is WrongFormat, while one of the right shape outside 20 Hz
 * to half the sample rate is OutOfRange.
 */
#include "stream/tone_frequency_input.h"

#include <gtest/gtest.h>

namespace velmor8::stream {
namespace {

using Verdict = FrequencyInput::Verdict;

struct InputCase {
    const char* text;
    int rate;
    Verdict verdict;
    int hertz;
};

TEST(ToneFrequencyInput, ReadsDigitsWithAnOptionalKiloSuffixWithinTwentyHertzAndNyquist) {
    // Both limits belong to the range: at 96000, 20 and 48000 pass, 19 and 48001 do not. The large
    // values would look playable if they wrapped at 32 bits: 4294968k is 4294968000, which leaves
    // 704, and 4294968296 leaves 1000.
    const InputCase cases[] = {
        {"1000", 96000, Verdict::Accepted, 1000},
        {"1k", 96000, Verdict::Accepted, 1000},
        {"1K", 96000, Verdict::Accepted, 1000},
        {"007", 96000, Verdict::OutOfRange, 0},
        {"20", 96000, Verdict::Accepted, 20},
        {"19", 96000, Verdict::OutOfRange, 0},
        {"19", 44100, Verdict::OutOfRange, 0},
        {"19", 192000, Verdict::OutOfRange, 0},
        {"48000", 96000, Verdict::Accepted, 48000},
        {"48001", 96000, Verdict::OutOfRange, 0},
        {"48k", 96000, Verdict::Accepted, 48000},
        {"22050", 44100, Verdict::Accepted, 22050},
        {"22051", 44100, Verdict::OutOfRange, 0},
        // Half of 176400 is 88200; of 88200, 44100.
        {"88200", 176400, Verdict::Accepted, 88200},
        {"44101", 88200, Verdict::OutOfRange, 0},
        {"k", 96000, Verdict::OutOfRange, 0},
        {"", 96000, Verdict::OutOfRange, 0},
        {"1.5k", 96000, Verdict::WrongFormat, 0},
        {"12a", 96000, Verdict::WrongFormat, 0},
        {"1kk", 96000, Verdict::WrongFormat, 0},
        {"k1", 96000, Verdict::WrongFormat, 0},
        {" 1000", 96000, Verdict::WrongFormat, 0},
        {"-1000", 96000, Verdict::WrongFormat, 0},
        // Too large for 32 bits through the factor, or by the digits alone, however many.
        {"4294968k", 192000, Verdict::OutOfRange, 0},
        {"2147484k", 192000, Verdict::OutOfRange, 0},
        {"4294968296", 192000, Verdict::OutOfRange, 0},
        {"99999999999999999999999999999999", 192000, Verdict::OutOfRange, 0},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" at " << c.rate);
        const FrequencyInput input = ParseToneFrequency(c.text, c.rate);
        EXPECT_EQ(input.verdict, c.verdict);
        // A refused text must give 0 hertz, so the value is compared whatever the verdict.
        EXPECT_EQ(input.hertz, c.hertz);
    }
}

}  // namespace
}  // namespace velmor8::stream
