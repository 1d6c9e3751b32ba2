#include "stream/stream_engine.h"

#include <chrono>

#include "diag/log.h"
#include "platform/thread_priority.h"

namespace velmor8::stream {

StreamEngine::~StreamEngine() {
    Join();
}

void StreamEngine::Join() {
    if (m_feeder.joinable())
        m_feeder.join();
    if (m_sender.joinable())
        m_sender.join();
}

void StreamEngine::Start(StreamFeeder& feeder, SharedValue& running, link::CUsbEndpoint& endpoint) {
    Join();
    m_state.FeederFinished.Set(false);
    m_state.SenderFinished.Set(false);
    m_state.StreamGo.Set(false);
    m_state.FillingEnded.Store(kStillFilling);
    m_state.WriteIndex.Store(0);
    m_state.ReadIndex.Store(0);
    m_state.BlocksSent.Store(0);
    running.Set(true);
    VELMOR8_LOG(Stream, Info) << "a stream starts at " << m_state.StreamSampleRate.Load() << " Hz";
    m_feeder = std::thread([this, &feeder, &running] {
        platform::SetCurrentThreadPriority(platform::ThreadPriority::HighestNormal);
        RunFeeder(m_state, feeder, running);
    });
    m_sender = std::thread([this, &endpoint] {
        platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
        StreamSender(m_state, endpoint);
    });
}

void StreamEngine::WaitUntilEnded() {
    while (!m_state.FeederFinished.IsSet())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Join();
}

}  // namespace velmor8::stream
