/*
 * Allocates the ring's 64 blocks, 1.5 MiB together, zeroed on the heap.
 */
#include "stream/stream_state.h"

namespace velmor8::stream {

StreamRing::StreamRing() : m_blocks(std::make_unique<Blocks>()) {}

}  // namespace velmor8::stream
