#include "stream/stream_sender.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "diag/log.h"
#include "stream/stream_feeder.h"

namespace velmor8::stream {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(1);
constexpr auto kSettle = std::chrono::milliseconds(kSenderStartDelayMs);

// One run of the sender thread. Slot k always carries a block whose index is k modulo 32, so
// the slots in order are the blocks in order.
class Sender {
public:
    Sender(StreamState& state, link::CUsbEndpoint& endpoint)
        : m_state(state), m_endpoint(endpoint) {}

    void Run() {
        WaitForGo();
        if (m_shortSource && m_sourceBlocks == 0)
            return End();
        std::this_thread::sleep_for(kSettle);
        m_endpoint.SetTransferSize(static_cast<long>(kStreamBlockBytes));
        const int first = m_shortSource ? std::min(kSenderSlots, m_sourceBlocks) : kSenderSlots;
        for (int k = 0; k < first; ++k)
            Begin(k, k);
        // Stopped at once: the blocks begun go out and nothing else, not even silence.
        if (!m_shortSource && !m_state.StreamGo.IsSet() &&
            m_state.FillingEnded.Load() == kStoppedAfterRingFull) {
            Drain();
            return End();
        }
        if (RunPasses() && Drain() && !m_stalled)
            SendSilence();
        End();
    }

private:
    struct Slot {
        link::TransferHandle handle;
        bool inFlight = false;
    };

    // Until the ring is full, or until the feeder has ended without filling it. StreamGo
    // alone could be missed: the feeder may set it and clear it between two polls.
    void WaitForGo() {
        while (!m_state.StreamGo.IsSet() && m_state.FillingEnded.Load() == kStillFilling)
            std::this_thread::sleep_for(kPoll);
        if (!m_state.StreamGo.IsSet() && m_state.FillingEnded.Load() == kEndedBeforeRingFull) {
            // The whole source is in the ring: send exactly what was filled, then stop.
            m_shortSource = true;
            m_sourceBlocks = m_state.WriteIndex.Load();
        }
    }

    bool Streaming() const { return !m_shortSource && m_state.StreamGo.IsSet(); }

    void Begin(int slot, int block) {
        m_slots[slot].handle = m_endpoint.BeginTransfer(m_state.StreamRing.Block(block).data(),
                                                        static_cast<long>(kStreamBlockBytes));
        m_slots[slot].inFlight = true;
        ++m_queued;
        m_state.BlocksSent.Store(m_queued);
    }

    // Whether the slot just finished gets the next block. While streaming, a block the
    // feeder has not refilled yet still holds the audio of the lap before: wait for it
    // rather than send it again. Once the source has run out by itself, the blocks it filled
    // go out up to the last one; after a stop, none does.
    bool QueueNext() {
        if (m_shortSource)
            return m_queued < m_sourceBlocks;
        const int next = (m_read + kSenderSlots) % kStreamBlockCount;
        if (m_state.StreamGo.IsSet() && m_state.WriteIndex.Load() == next)
            WaitForFeeder(next);
        if (m_state.StreamGo.IsSet())
            return true;
        return m_state.FillingEnded.Load() == kSourceEndedAfterRingFull &&
               m_state.WriteIndex.Load() != next;
    }

    // The ring has run empty: the block the next transfer needs still holds the lap before.
    // Only this rare path keeps count, so a stream whose feeder keeps ahead pays nothing. The
    // transfers still queued carry the board meanwhile; a wait longer than their audio lets
    // it run dry.
    void WaitForFeeder(int next) {
        if (++m_feederWaits == 1) {
            VELMOR8_LOG(Stream, Warning) << "the feeder fell behind: block " << next
                                         << " is not refilled in time (later waits are counted)";
        }
        int polls = 0;
        while (m_state.StreamGo.IsSet() && m_state.WriteIndex.Load() == next) {
            std::this_thread::sleep_for(kPoll);
            ++polls;
        }
        m_longestWaitPolls = std::max(m_longestWaitPolls, polls);
        const int rate = std::max(1, m_state.StreamSampleRate.Load());
        const auto queuedMs =
            static_cast<int>((kSenderSlots - 1) * FramesPerBlock(rate) * 1000 / rate);
        if (polls >= queuedMs) {
            VELMOR8_LOG(Stream, Warning)
                << "the board ran out of audio: the sender waited about " << polls
                << " ms for block " << next << " with " << queuedMs << " ms queued";
        } else {
            VELMOR8_LOG(Stream, Debug) << "waited about " << polls << " ms for block " << next
                                       << " with " << queuedMs << " ms queued";
        }
    }

    void Advance() {
        m_read = (m_read + 1) % kStreamBlockCount;
        m_state.ReadIndex.Store(m_read);
        // A feeder with nothing to refill sleeps until a batch is free; the free count grows
        // by one with each advance, so it passes the batch exactly once while it sleeps.
        if (FreeBlocks(m_state.WriteIndex.Load(), m_read) == kFeederRefillBatch)
            m_state.ReadIndex.WakeWaiters();
    }

    // The board has gone, or has been given up on, which sends it nothing more.
    bool BoardLost() const { return m_endpoint.DeviceGone() || m_endpoint.DeviceGaveUp(); }

    // Waits until the slot's transfer has ended, looking at the board before and after
    // every wait. While the stream runs, a late transfer keeps its block however long it
    // takes; once it stops, a board that takes nothing is given up on, and the transfer is
    // cancelled when it is finished. False when the board has gone or has been given up on.
    bool AwaitTransfer(Slot& slot) {
        int idleWaits = 0;
        for (;;) {
            if (BoardLost())
                return false;
            const bool ended =
                m_endpoint.WaitTransfer(slot.handle, m_stalled ? 0 : kTransferWaitMs);
            if (BoardLost())
                return false;
            if (ended || m_stalled)
                return true;
            if (Streaming()) {
                idleWaits = 0;
            } else if (++idleWaits >= kStoppingPatienceWaits) {
                VELMOR8_LOG(Stream, Warning)
                    << "the board takes nothing more: the stream is stopped without waiting for it";
                m_stalled = true;
                return true;
            }
        }
    }

    // While the stream runs, a slot whose transfer is still under way is awaited together with
    // the batch queued after it: bulk transfers on one endpoint end in the order they were
    // queued, so once the batch's last one has ended the sender finds all of them ended and
    // retires them without sleeping again. A batch that takes longer than one wait falls back
    // to waiting for the slot itself.
    void AwaitBatchFrom(int j) {
        if (!Streaming() || m_endpoint.WaitTransfer(m_slots[j].handle, 0))
            return;
        Slot& last = m_slots[(j + kSenderWakeBatch - 1) % kSenderSlots];
        if (last.inFlight && !m_endpoint.DeviceGone())
            m_endpoint.WaitTransfer(last.handle, kTransferWaitMs);
    }

    // Awaits the slot's transfer and finishes it, which frees its block. False when the
    // board has gone.
    bool Retire(Slot& slot) {
        if (!AwaitTransfer(slot))
            return false;
        long moved = 0;
        m_endpoint.FinishTransfer(slot.handle, moved);
        slot.inFlight = false;
        return true;
    }

    // Passes over the slots until the stream stops: each slot's transfer is finished and
    // the slot takes the block 32 ahead, until the first slot that finds nothing more to
    // queue; from there on the pass only finishes. False when the board has gone.
    bool RunPasses() {
        for (;;) {
            bool stopped = false;
            for (int j = 0; j < kSenderSlots; ++j) {
                if (!m_slots[j].inFlight)
                    continue;
                AwaitBatchFrom(j);
                if (!Retire(m_slots[j]))
                    return false;
                if (!stopped && QueueNext()) {
                    Begin(j, (m_read + kSenderSlots) % kStreamBlockCount);
                } else {
                    stopped = true;
                }
                Advance();
            }
            if (stopped)
                return true;
        }
    }

    // Finishes, in slot order, every transfer still in flight. False when the board has gone.
    bool Drain() {
        for (Slot& slot : m_slots) {
            if (!slot.inFlight)
                continue;
            if (!Retire(slot))
                return false;
            Advance();
        }
        return true;
    }

    void SendSilence() {
        if (m_endpoint.DeviceGone())
            return;
        const StreamBlock block = m_state.StreamRing.Block(0);
        FillSilenceBlock(block, m_state.StreamSampleRate.Load());
        // Always the whole block: a short or failed transfer before it must not cut the
        // silence short.
        long length = static_cast<long>(kStreamBlockBytes);
        m_endpoint.Transfer(block.data(), length);
    }

    // Every transfer has ended once this returns (after an unplug they end at once), so the
    // owner may close the device as soon as it sees SenderFinished.
    void End() {
        VELMOR8_LOG(Stream, Info) << "the stream ends after " << m_queued << " blocks"
                                  << (m_endpoint.DeviceGone() ? ": the board has gone" : "");
        if (m_feederWaits > 0) {
            VELMOR8_LOG(Stream, Warning)
                << "the feeder fell behind " << m_feederWaits
                << " times in this stream, the longest wait about " << m_longestWaitPolls << " ms";
        }
        for (Slot& slot : m_slots) {
            if (slot.inFlight) {
                long moved = 0;
                m_endpoint.FinishTransfer(slot.handle, moved);
                slot.inFlight = false;
            }
        }
        m_state.SenderFinished.Set(true);
    }

    StreamState& m_state;
    link::CUsbEndpoint& m_endpoint;
    std::array<Slot, kSenderSlots> m_slots;
    int m_read = 0;    // ReadIndex, which only this thread writes while the stream runs
    int m_queued = 0;  // blocks begun so far
    bool m_shortSource = false;
    int m_sourceBlocks = 0;      // with a short source: how many blocks it filled
    bool m_stalled = false;      // the board stopped taking data while the stream stopped
    int m_feederWaits = 0;       // times the ring ran empty while the stream ran
    int m_longestWaitPolls = 0;  // the longest of those waits, in polls of 1 ms
};

}  // namespace

void StreamSender(StreamState& state, link::CUsbEndpoint& endpoint) {
    Sender(state, endpoint).Run();
}

}  // namespace velmor8::stream
