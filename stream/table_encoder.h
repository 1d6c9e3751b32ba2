// The stream encoder's portable form: the same bit transposition with lookup tables, which
// EncodeFrame uses on processors without SSE2. Declared so that it can be checked on every
// machine, whichever form EncodeFrame uses there.
#pragma once

#include <cstdint>

#include "stream/stream_format.h"

namespace velmor8::stream {

// Writes FrameBytes bytes: 64, or 128 when doubled (every bit period twice).
void EncodeFrameWithTables(const Frame& frame, bool doubled, std::uint8_t* out);

}  // namespace velmor8::stream
