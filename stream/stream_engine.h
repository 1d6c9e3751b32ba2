// The stream engine: the byte format, the ring and its flags, the feeder and sender threads,
// the checks before any stream, and StreamEngine, which starts a stream's two threads and
// waits for their end. The tone generator and the playlist include this header.
#pragma once

#include <thread>

#include "link/usb_device.h"
#include "stream/stream_feeder.h"
#include "stream/stream_format.h"
#include "stream/stream_sender.h"
#include "stream/stream_state.h"
#include "stream/streaming_check.h"

namespace velmor8::stream {

class StreamEngine {
public:
    explicit StreamEngine(StreamState& state) : m_state(state) {}
    // Joins the threads of the last stream, which its owner must have stopped.
    ~StreamEngine();
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    // Starts a stream once the previous one has ended (FeederFinished set) and the caller has
    // set StreamSampleRate and programmed the clock. It clears FeederFinished, SenderFinished
    // and StreamGo, puts both indices and BlocksSent at 0 and sets `running` before any thread
    // starts, so a
    // stop that follows at once still finds the stream running and waits for its end; then
    // it starts the feeder, then the sender. The feeder, the flag and the endpoint must stay
    // valid, and the endpoint open, until FeederFinished is set.
    void Start(StreamFeeder& feeder, SharedValue& running, link::CUsbEndpoint& endpoint);

    // Waits, polling every millisecond, until FeederFinished is set, and joins the threads.
    // The caller has cleared the running flag first, or the source ends by itself.
    void WaitUntilEnded();

private:
    void Join();

    StreamState& m_state;
    std::thread m_feeder;
    std::thread m_sender;
};

}  // namespace velmor8::stream
