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

// Returns at once while a block is free. When none is, sleeps until a batch is or `running` is
// cleared; a sleep that ends without a batch (the wait's time ran out) settles for any free
// block. The sender wakes a feeder waiting for a batch.
void WaitForFreeBlocks(StreamState& state, int write, const SharedValue& running) {
    if (write != state.ReadIndex.Load())
        return;
    bool slept = false;
    for (;;) {
        const int read = state.ReadIndex.Load();
        const int free = FreeBlocks(write, read);
        if (free >= kFeederRefillBatch || (slept && free > 0) || !running.IsSet())
            return;
        state.ReadIndex.WaitWhile(read, kBatchWait);
        slept = true;
    }
}

}  // namespace

void RunFeeder(StreamState& state, StreamFeeder& feeder, const SharedValue& running) {
    int write = 0;
    bool ringFull = false;
    bool sourceEnded = false;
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
        if (!running.IsSet())
            break;
        // Nothing is left to fill, and the sender must not wait for the next block.
        if (fill == StreamFeeder::Fill::Last) {
            sourceEnded = true;
            break;
        }
        WaitForFreeBlocks(state, write, running);
        if (!running.IsSet())
            break;
    }

    // WriteIndex is final from here on. A sender that has not seen StreamGo yet learns from
    // this how much of the ring to send, and one that streams whether to send the rest.
    FillingEnd end = kEndedBeforeRingFull;
    if (ringFull)
        end = sourceEnded ? kSourceEndedAfterRingFull : kStoppedAfterRingFull;
    state.FillingEnded.Store(end);
    state.StreamGo.Set(false);
    while (!state.SenderFinished.IsSet())
        std::this_thread::sleep_for(kPoll);
    feeder.Finish();
    state.FeederFinished.Set(true);
}

}  // namespace velmor8::stream
