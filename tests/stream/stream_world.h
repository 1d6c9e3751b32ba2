// A world for stream tests: a board that plays (taking stream transfers at once, only when the
// test lets it, or at its clock's byte rate as the real board does), with a StreamEngine, and
// the trace read back as the fills that the board was sent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/stream_sink.h"
#include "stream/stream_engine.h"
#include "tests/stream/gated_stream_sink.h"
#include "tests/stream/playing_board_world.h"
#include "tests/stream/reference_codec.h"
#include "tests/stream/sequence_feeder.h"

namespace velmor8::testing {

// What SentBlocks reports for a transfer that carried the SilenceBlock or no fill at all.
inline constexpr int kSilence = -1;
inline constexpr int kNotAFill = -2;

class StreamWorld : public PlayingBoardWorld {
public:
    enum class Board { TakesEverything, TakesWhenAllowed, PlaysInRealTime };

    explicit StreamWorld(int sampleRate = 96000, Board kind = Board::TakesEverything)
        : PlayingBoardWorld(SinkFor(kind)),
          m_rate(sampleRate),
          gate(std::dynamic_pointer_cast<GatedStreamSink>(sink)) {
        state.StreamSampleRate.Store(sampleRate);
    }

    // Whatever a test left running is let through and stopped, so no thread outlives the
    // world.
    ~StreamWorld() {
        if (gate)
            gate->Open();
        if (feeder)
            feeder->OpenGate();
        running.Set(false);
        engine.WaitUntilEnded();
    }

    link::CUsbEndpoint& StreamEndpoint() { return *device.Endpoints().at(3); }

    // As the tone generator and the playlist do before they start a stream.
    void ProgramClock() { protocol.SetBoardSampleRate(m_rate); }

    SequenceFeeder& Start(SequenceFeeder::Options options = {}) {
        engine.WaitUntilEnded();
        feeder = std::make_unique<SequenceFeeder>(state, running, options);
        engine.Start(*feeder, running, StreamEndpoint());
        return *feeder;
    }

    // Clears the running flag, as the dialogs do, and waits for the stream's end.
    void Stop() {
        running.Set(false);
        engine.WaitUntilEnded();
    }

    std::vector<sim::TraceEntry> StreamTransfers() {
        std::vector<sim::TraceEntry> transfers;
        for (sim::TraceEntry& entry : bus.Trace().Entries()) {
            if (entry.endpoint == sim::kStreamEndpoint && !entry.in)
                transfers.push_back(std::move(entry));
        }
        return transfers;
    }

    // The fill that each completed stream transfer carried, in the order the board took
    // them: a fill number, kSilence, or kNotAFill for anything else (a stale or torn block).
    std::vector<int> SentBlocks() {
        std::vector<int> sent;
        for (const sim::TraceEntry& entry : StreamTransfers()) {
            if (entry.status == link::TransferStatus::Completed)
                sent.push_back(FillOf(entry.bytes));
        }
        return sent;
    }

    std::size_t TransfersWith(link::TransferStatus status) {
        std::size_t count = 0;
        for (const sim::TraceEntry& entry : StreamTransfers())
            count += entry.status == status ? 1 : 0;
        return count;
    }

    int FillOf(const std::vector<std::uint8_t>& bytes) const {
        if (bytes.size() != stream::kStreamBlockBytes)
            return kNotAFill;
        std::vector<std::uint8_t> silence(stream::kStreamBlockBytes);
        stream::FillSilenceBlock(stream::StreamBlock(silence), m_rate);
        if (bytes == silence)
            return kSilence;
        const int fill = ReferenceDecode(bytes, m_rate)[0];
        return fill >= 0 && bytes == SequenceBlock(fill, m_rate) ? fill : kNotAFill;
    }

private:
    static std::shared_ptr<sim::StreamSink> SinkFor(Board kind) {
        switch (kind) {
            case Board::TakesEverything:
                return std::make_shared<sim::AcceptingStreamSink>();
            case Board::TakesWhenAllowed:
                return std::make_shared<GatedStreamSink>();
            case Board::PlaysInRealTime:
                return std::make_shared<sim::DrainingStreamSink>();
        }
        return nullptr;
    }

    const int m_rate;

public:
    const std::shared_ptr<GatedStreamSink> gate;
    stream::SharedValue running{0};
    std::unique_ptr<SequenceFeeder> feeder;
    stream::StreamEngine engine{state};
};

// 0, 1, ..., count - 1, then what follows.
inline std::vector<int> Fills(int count, std::initializer_list<int> then = {}) {
    std::vector<int> fills;
    for (int n = 0; n < count; ++n)
        fills.push_back(n);
    fills.insert(fills.end(), then);
    return fills;
}

}  // namespace velmor8::testing
