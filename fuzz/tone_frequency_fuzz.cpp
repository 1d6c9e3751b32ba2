// The tone generator's frequency box, whatever is typed into it, at every rate the board's
// clock runs at.
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "link/clock_table.h"
#include "stream/tone_frequency_input.h"

using namespace velmor8;
using Verdict = stream::FrequencyInput::Verdict;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<Verdict> formatVerdict;
    int acceptedAt = 0;  // hertz accepted at a lower rate, 0 when none was
    for (const link::ClockSetting& setting : link::kClockTable) {
        const stream::FrequencyInput input = stream::ParseToneFrequency(text, setting.rateHz);
        // The table runs from the lowest rate to the highest.
        if (input.verdict == Verdict::Accepted) {
            fuzz::Expect(
                input.hertz >= stream::kLowestToneFrequency && input.hertz <= setting.rateHz / 2,
                "an accepted tone lies between 20 Hz and half the rate");
            fuzz::Expect(acceptedAt == 0 || acceptedAt == input.hertz,
                         "a tone is the same number at every rate that takes it");
            acceptedAt = input.hertz;
        } else {
            fuzz::Expect(input.hertz == 0, "a refused text gives no frequency");
            fuzz::Expect(acceptedAt == 0, "a tone taken at a lower rate is taken at a higher one");
        }
        const Verdict format =
            input.verdict == Verdict::WrongFormat ? Verdict::WrongFormat : Verdict::Accepted;
        fuzz::Expect(!formatVerdict || *formatVerdict == format,
                     "whether the text is a number at all does not depend on the rate");
        formatVerdict = format;
    }
    return 0;
}
