// What the emulated board played, as its capture holds it, against what it should have played.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "sim/stream_decoder.h"

namespace velmor8::testing {

// The frames of a capture up to where they stop matching the expected ones; each must match
// until the stream's closing silence, and nothing but silence may follow.
template <typename Expected>
std::size_t MatchedUpToSilence(const std::vector<sim::Frame>& frames, Expected expected) {
    std::size_t matched = 0;
    while (matched < frames.size() && frames[matched] == expected(matched))
        ++matched;
    for (std::size_t f = matched; f < frames.size(); ++f) {
        if (frames[f] != sim::Frame{}) {
            ADD_FAILURE() << "frame " << f << " is neither the expected one nor silence";
            break;
        }
    }
    return matched;
}

}  // namespace velmor8::testing
