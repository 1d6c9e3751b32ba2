// What a stream's two threads share with each other and with the windows that start and stop
// streams: the ring of blocks, its two indices and the flags. The application makes one
// StreamState; tests make their own. No lock guards any of it: every value has one writer at
// a time, named beside it, and the ring's blocks are handed over by the indices.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/value_wait.h"
#include "stream/stream_format.h"

namespace velmor8::stream {

inline constexpr int kStreamBlockCount = 64;
// The stream rate before any stream has run, which the automute time text uses until then.
inline constexpr int kInitialStreamSampleRate = 96000;

// A 32-bit value that one thread writes while others read it. A store publishes everything
// its writer did before it to every thread whose load sees that store.
class SharedValue {
public:
    constexpr explicit SharedValue(std::int32_t initial) : m_value(initial) {}
    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;

    std::int32_t Load() const { return m_value.load(std::memory_order_acquire); }
    void Store(std::int32_t value) { m_value.store(value, std::memory_order_release); }
    bool IsSet() const { return Load() != 0; }
    void Set(bool on) { Store(on ? 1 : 0); }

    // For a reader that has nothing to do until the value changes: sleeps while it is `old`,
    // at most `timeout`, and may return early. Only a writer that calls WakeWaiters after its
    // store ends the sleep before the timeout.
    void WaitWhile(std::int32_t old, std::chrono::milliseconds timeout) const {
        platform::WaitWhileValueIs(m_value, old, timeout);
    }
    void WakeWaiters() { platform::WakeValueWaiters(m_value); }

private:
    static_assert(std::atomic<std::int32_t>::is_always_lock_free);
    std::atomic<std::int32_t> m_value;
};

// The 64 blocks one stream at a time runs through; allocated once, never per block.
class StreamRing {
public:
    StreamRing();
    StreamBlock Block(int index) { return (*m_blocks)[static_cast<std::size_t>(index)]; }

private:
    using Blocks = std::array<std::array<std::uint8_t, kStreamBlockBytes>, kStreamBlockCount>;
    std::unique_ptr<Blocks> m_blocks;
};

// How the feeder's filling ended, for a sender that may not have seen StreamGo: the feeder
// can set it and clear it again between two of the sender's polls.
enum FillingEnd : std::int32_t {
    kStillFilling = 0,
    kStoppedAfterRingFull = 1,  // the running flag was cleared after StreamGo had been set
    kEndedBeforeRingFull = 2,   // WriteIndex blocks, 0 to 63, hold the whole source
    // The source ran out by itself after StreamGo had been set; every block it filled, up
    // to the one before WriteIndex, must still go out.
    kSourceEndedAfterRingFull = 3,
};

struct StreamState {
    stream::StreamRing StreamRing;

    // The block the feeder fills next, 0 to 63. Written by the feeder while a stream runs and
    // by the starter before it; read by the sender.
    SharedValue WriteIndex{0};
    // The oldest block whose transfer is in flight, 0 to 63. Written by the sender while a
    // stream runs and by the starter before it; read by the feeder, which sleeps on it until
    // the sender wakes it.
    SharedValue ReadIndex{0};
    // Set by the feeder once all 64 blocks hold fresh bytes, cleared by the feeder when it
    // stops and by the starter; read by the sender.
    SharedValue StreamGo{0};
    // A FillingEnd. Written by the feeder once its last block is in the ring (WriteIndex
    // stays as it is from then on) and reset by the starter; read by the sender.
    SharedValue FillingEnded{kStoppedAfterRingFull};
    // The source's blocks the sender has begun to send in this stream (the closing silence is
    // not one of them); every one of them plays unless the board goes away. Written by the
    // sender and reset by the starter; read by whoever reports what a stream played.
    SharedValue BlocksSent{0};
    // Set by the sender as the last thing it does, cleared by the starter; read by the feeder,
    // which ends only after it.
    SharedValue SenderFinished{1};
    // Set by the feeder as the last thing it does, cleared by the starter; read by the
    // playlist, the tone generator and the main window when they stop a stream or close.
    SharedValue FeederFinished{1};
    // The rate of the current or last stream, in Hz. Written by the tone generator and the
    // playlist before and while they stream; read by the feeders, the sender (for its last
    // block) and the main window's automute time text.
    SharedValue StreamSampleRate{kInitialStreamSampleRate};
    // Set by "Stream Audio", cleared by the tone generator and the playlist when they close;
    // read by the input settings dialog, which then keeps the serial format as it is.
    SharedValue SerialFormatLocked{0};
    // Set by "Stream Audio", cleared when the playlist closes; read by the main window.
    SharedValue PlaylistOpen{0};
    // Set while the tone generator is open and its feeder must run; written by the tone
    // generator, read by the main window and by the tone's feeder.
    SharedValue ToneRunning{0};
};

}  // namespace velmor8::stream
