// What a tone played, as the tool reports it: the signal in a line of human text, and the
// JSON document's members that describe it. The window's table tone is described as a plan
// of its own, so that both read the same way.
#pragma once

#include <string>

#include "cli/json.h"
#include "stream/signal_plan.h"

namespace velmor8::cli {

// The window's table tone at this frequency, described as a signal's plan is.
stream::SignalPlan TableTonePlan(int hertz, int sampleRate, int wordBits,
                                 stream::ToneChannelSet channels);

// "tone 997 Hz (997.000000 Hz played) at -60.00 dBFS, TPDF dither (seed 7)" and the like.
std::string SignalText(const stream::SignalPlan& plan);

// The members after the ones every tone had first: "frames", "signal", "frequency_rule",
// "bins", "level_db", "dither", "seed", "tones" and "toggle_hz".
Json SignalMembers(const stream::SignalPlan& plan, bool table, std::int64_t frames);

// A frequency the way a command line gave it: whole hertz as an integer.
Json HertzValue(std::int64_t microhertz);

}  // namespace velmor8::cli
