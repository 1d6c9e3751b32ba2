#include "stream/stream_feeder.h"

#include <chrono>
#include <thread>

namespace velmor8::stream {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(1);
// The longest a feeder sleeps for a batch: it refills what is free by then, and it looks at
// its running flag at least this often while the sender frees nothing (a late transfer).
// Eight blocks take 35 ms to play at the lowest rate.
constexpr auto kBatchWait = std::chrono::milliseconds(40);

// Returns at once while a block is free. When none is, sleeps until `wanted` are or
// `running` is cleared; a sleep for a batch that ends without one (the wait's time ran out)
// settles for any free block. The sender wakes a feeder waiting for a batch; one that wants a
// single block (to end) looks again every poll.
void WaitForFreeBlocks(StreamState& state, int write, const SharedValue& running, int wanted) {
    if (write != state.ReadIndex.Load())
        return;
    bool slept = false;
    for (;;) {
        const int read = state.ReadIndex.Load();
        const int free = FreeBlocks(write, read);
        if (free >= wanted || (slept && free > 0) || !running.IsSet())
            return;
        state.ReadIndex.WaitWhile(read, wanted == kFeederRefillBatch ? kBatchWait : kPoll);
        slept = true;
    }
}

}  // namespace

void RunFeeder(StreamState& state, StreamFeeder& feeder, const SharedValue& running) {
    int write = 0;
    bool ringFull = false;
    for (;;) {
        const StreamFeeder::Fill fill = feeder.FillBlock(state.StreamRing.Block(write));
        // A block the stop cut short keeps older bytes in its tail: it must never go out.
        if (fill == StreamFeeder::Fill::Interrupted)
            break;
        if (write == kStreamBlockCount - 1 && !ringFull) {
            ringFull = true;
            state.StreamGo.Set(true);
        }
        write = (write + 1) % kStreamBlockCount;
        state.WriteIndex.Store(write);
        // The block to fill next may still be in flight. A feeder about to end waits for that
        // one block only, so that the sender queues no more of the source than it would have
        // if the feeder had waited for each block.
        const bool ending = fill == StreamFeeder::Fill::Last || !running.IsSet();
        WaitForFreeBlocks(state, write, running, ending ? 1 : kFeederRefillBatch);
        if (fill == StreamFeeder::Fill::Last || !running.IsSet())
            break;
    }

    // WriteIndex is final from here on, so a sender that has not seen StreamGo yet learns
    // from this how much of the ring to send.
    state.FillingEnded.Store(ringFull ? kEndedAfterRingFull : kEndedBeforeRingFull);
    state.StreamGo.Set(false);
    while (!state.SenderFinished.IsSet())
        std::this_thread::sleep_for(kPoll);
    feeder.Finish();
    state.FeederFinished.Set(true);
}

}  // namespace velmor8::stream
