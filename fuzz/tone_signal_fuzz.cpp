// tone's command line, one word a line, as a script may give it: whatever the tool accepts
// plans a signal that plays within full scale at every word length, for exactly the frames
// asked for, and whatever it refuses it refuses with a reason.
#include <string>
#include <vector>

#include "cli/tone_options.h"
#include "fuzz/fuzz_support.h"
#include "stream/signal_feeder.h"
#include "stream/signal_plan.h"

using namespace velmor8;

namespace {

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    return words;
}

// Two blocks' frames of the signal at this word length, and the feeder's two blocks.
void Play(const stream::SignalPlan& plan, std::optional<std::int64_t> frames) {
    const std::size_t perBlock = stream::FramesPerBlock(plan.sampleRate);
    std::vector<stream::Frame> words(2 * perBlock);
    stream::SignalGenerator(plan).Generate(words);
    for (const stream::Frame& frame : words) {
        for (const std::int32_t sample : frame) {
            const std::int64_t word = sample >> (32 - plan.wordBits);
            fuzz::Expect(word >= -stream::FullScale(plan.wordBits) &&
                             word <= stream::FullScale(plan.wordBits),
                         "every word lies within full scale");
            fuzz::Expect((static_cast<std::uint32_t>(sample) << plan.wordBits) == 0,
                         "nothing below the word's last bit");
        }
    }
    stream::SignalFeeder feeder(plan, stream::kToneLeftJustified, frames);
    std::vector<std::uint8_t> block(stream::kStreamBlockBytes);
    for (std::size_t k = 1; k <= 2; ++k) {
        const bool last =
            feeder.FillBlock(stream::StreamBlock(block)) == stream::StreamFeeder::Fill::Last;
        const bool due = frames && static_cast<std::size_t>(*frames) <= k * perBlock;
        fuzz::Expect(last == due, "a signal ends in the block that holds its last frame");
        if (last)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = Words(data, size);
    std::string error;
    const std::optional<cli::ToneRequest> request = cli::ParseToneRequest(arguments, error);
    fuzz::Expect(request.has_value() == error.empty(), "a refusal says why, and only a refusal");
    if (!request || !request->measurement.signal)
        return 0;
    const int rate = stream::kToneRates[static_cast<std::size_t>(request->opening.rateIndex)];
    for (const int bits : stream::kToneWordBits) {
        const stream::SignalPlan plan =
            stream::PlanSignal(*request->measurement.signal, rate, bits, request->opening.channels);
        for (const stream::PlannedTone& tone : plan.tones) {
            fuzz::Expect(tone.step.cycles >= 0 && 2 * tone.step.cycles <= tone.step.frames,
                         "every tone plays from 0 to half the rate");
            fuzz::Expect(tone.peak >= 0 && tone.peak <= stream::FullScale(bits),
                         "every tone's peak lies within full scale");
        }
        Play(plan, request->measurement.frames);
    }
    return 0;
}
