// The feeder's side of a stream: a source that fills blocks (the tone generator's and the
// playlist's feeders implement StreamFeeder) and RunFeeder, which moves it through the ring
// and ends the stream. RunFeeder is the body of the feeder thread.
#pragma once

#include "stream/stream_state.h"

namespace velmor8::stream {

// Once the ring is full and the feeder has refilled every free block, it sleeps until this many
// are free again and refills them in one go, so it wakes once per this many blocks and not for
// each one. The sender, which wakes it, then still has 32 - 8 refilled blocks ahead of it.
inline constexpr int kFeederRefillBatch = 8;

// The blocks from `write` up to `read` (not included) that the sender has finished and the
// feeder not yet refilled; 0 when the feeder's next block is the oldest one in flight.
constexpr int FreeBlocks(int write, int read) {
    return (read - write + kStreamBlockCount) % kStreamBlockCount;
}

class StreamFeeder {
public:
    enum class Fill {
        More,         // the block is full and more follow
        Last,         // the block is full (padded with silence) and the source ended
        Interrupted,  // the running flag was cleared before the block was full; not sent
    };

    virtual ~StreamFeeder() = default;
    // Fills the block in the stream byte format at the state's StreamSampleRate.
    virtual Fill FillBlock(StreamBlock block) = 0;
    // Runs on the feeder thread once the sender has ended and before FeederFinished is set:
    // close the source, tell the window what it needs to know.
    virtual void Finish() = 0;
};

// Fills block after block until `running` is cleared or the source ends. StreamGo is set
// once all 64 blocks hold fresh bytes; after that the feeder refills the blocks the sender has
// finished with, kFeederRefillBatch at a time. At the end StreamGo is cleared, the sender's end
// awaited, the feeder finished, and FeederFinished set last. A stop ends the stream at once;
// a source that ends by itself has every block it filled sent first.
void RunFeeder(StreamState& state, StreamFeeder& feeder, const SharedValue& running);

}  // namespace velmor8::stream
