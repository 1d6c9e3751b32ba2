// A world for stream tests: a board on the emulated bus (taking stream transfers at once, only
// when the test lets it, or at its clock's byte rate as the real board does), the device
// opened as the program opens it, a StreamState and a StreamEngine, and the trace read back
// as the fills that the board was sent.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/register_image.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/stream_engine.h"
#include "tests/stream/gated_stream_sink.h"
#include "tests/stream/reference_codec.h"
#include "tests/stream/sequence_feeder.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::testing {

// Long enough never to matter; a test that needs it has failed.
inline constexpr auto kPatience = std::chrono::seconds(30);

inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What SentBlocks reports for a transfer that carried the SilenceBlock or no fill at all.
inline constexpr int kSilence = -1;
inline constexpr int kNotAFill = -2;

class StreamWorld {
public:
    enum class Board { TakesEverything, TakesWhenAllowed, PlaysInRealTime };

    explicit StreamWorld(int sampleRate = 96000, Board kind = Board::TakesEverything)
        : m_rate(sampleRate),
          gate(kind == Board::TakesWhenAllowed ? std::make_shared<GatedStreamSink>() : nullptr),
          player(kind == Board::PlaysInRealTime ? std::make_shared<sim::DrainingStreamSink>()
                                                : nullptr),
          board(MakeBoard()),
          id(bus.Plug(board)),
          device(bus) {
        state.StreamSampleRate.Store(sampleRate);
        const auto& endpoints = device.Endpoints();
        protocol.SetEndpoints({endpoints.at(1), device.InterruptInEndpoint(), endpoints.at(3)});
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
    std::shared_ptr<sim::BoardFirmware> MakeBoard() const {
        if (gate)
            return std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, gate);
        if (player)
            return std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, player);
        return std::make_shared<sim::BoardFirmware>();
    }

    const int m_rate;

public:
    sim::EmulatedBus bus;
    const std::shared_ptr<GatedStreamSink> gate;
    const std::shared_ptr<sim::DrainingStreamSink> player;
    const std::shared_ptr<sim::BoardFirmware> board;
    const sim::DeviceId id;
    link::CUsbDevice device;
    core::ControlState control;
    RecordingTimeSource time;
    RecordingMessages messages;
    link::BoardProtocol protocol{control, time, messages};
    stream::StreamState state;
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
