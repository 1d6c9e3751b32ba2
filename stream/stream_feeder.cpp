#include "stream/stream_feeder.h"

#include <chrono>
#include <thread>

namespace velmor8::stream {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(1);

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
        // The block to fill next is still in flight: the sender has not finished with it.
        while (write == state.ReadIndex.Load() && running.IsSet())
            std::this_thread::sleep_for(kPoll);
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
