// What the board saw and the waits of the program between, in the order they happened, for
// tests that assert an order: each packet on the command endpoint as its bytes in hex
// ("04 90 0a 1f"), each read of the reply endpoint as "reply", each run of transfers on the
// stream endpoint as one "stream", each wait of the recording time source as "wait 500". The
// time source must place its sleeps among the trace's entries (TransferTrace::Recorded).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/board_firmware.h"
#include "sim/transfer_trace.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::testing {

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02x" : " %02x", byte);
        text += digits;
    }
    return text;
}

inline std::vector<std::string> Timeline(const std::vector<sim::TraceEntry>& entries,
                                         const RecordingTimeSource& time) {
    std::vector<std::string> events;
    const std::vector<RecordingTimeSource::PlacedSleep>& sleeps = time.PlacedSleeps();
    auto sleep = sleeps.begin();
    const auto waitsUntil = [&](std::uint64_t number) {
        for (; sleep != sleeps.end() && sleep->after <= number; ++sleep)
            events.push_back("wait " + std::to_string(sleep->milliseconds));
    };
    for (const sim::TraceEntry& entry : entries) {
        waitsUntil(entry.number);
        if (entry.endpoint == sim::kCommandEndpoint && !entry.in) {
            events.push_back(Hex(entry.bytes));
        } else if (entry.endpoint == sim::kReplyEndpoint) {
            events.push_back("reply");
        } else if (entry.endpoint == sim::kStreamEndpoint &&
                   (events.empty() || events.back() != "stream")) {
            events.push_back("stream");
        }
    }
    waitsUntil(UINT64_MAX);
    return events;
}

}  // namespace velmor8::testing
