// The feeder's side of a stream: a source that fills blocks (the tone generator's and the
// playlist's feeders implement StreamFeeder) and RunFeeder, which moves it through the ring
// and ends the stream. RunFeeder is the body of the feeder thread.
#pragma once

#include "stream/stream_state.h"

namespace velmor8::stream {

class StreamFeeder {
public:
    enum class Fill {
        More,         // the block is full and more follow
        Last,         // the block is full (padded as the source sees fit) and the source ended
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
// once all 64 blocks hold fresh bytes; after that the feeder refills each block as soon as
// the sender has finished with it. At the end StreamGo is cleared, the sender's end awaited,
// the feeder finished, and FeederFinished set last.
void RunFeeder(StreamState& state, StreamFeeder& feeder, const SharedValue& running);

}  // namespace velmor8::stream
