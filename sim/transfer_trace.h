// The record of every transfer on the emulated bus, in the order the transfers ended: what
// tests read to see what the board was sent, and what the demo mode writes to a file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/usb_backend.h"

namespace velmor8::sim {

// A device's number on the bus: handed out at each plug, from 1 upward, never reused.
using DeviceId = std::uint32_t;

struct TraceEntry {
    // The entry's place among every transfer the bus has recorded, from 0; Clear does not
    // start it again.
    std::uint64_t number = 0;
    std::int64_t timeUs = 0;  // when the transfer ended, since the bus was created
    DeviceId device = 0;
    std::uint8_t endpoint = 0;               // 0x00 for endpoint 0 in either direction
    bool in = false;                         // device to host
    std::optional<link::SetupPacket> setup;  // control transfers only
    std::size_t lengthRequested = 0;
    std::size_t lengthMoved = 0;
    link::TransferStatus status = link::TransferStatus::Completed;
    // OUT: every byte the host offered, also when fewer moved; IN: the bytes that arrived.
    std::vector<std::uint8_t> bytes;
};

// One JSON object on one line, without the line break. Bytes are lowercase hex without
// separators; the setup packet, on control transfers only, is its eight bytes in wire order:
// {"time_us":120,"device":1,"endpoint":"0x01","direction":"out","requested":6,"moved":6,
//  "status":"completed","bytes":"069009aa1055"}
std::string ToJsonLine(const TraceEntry& entry);

// Shared by the bus and every handle and transfer; all members are safe from any thread.
class TransferTrace {
public:
    TransferTrace();

    std::int64_t NowUs() const;
    // Whether a recorded entry's bytes go anywhere (kept in memory or streamed to a file); a
    // transfer need not copy them into its entry when they do not.
    bool WantsBytes() const;
    // Numbers the entry and keeps it.
    void Record(TraceEntry entry);
    // How many transfers have been recorded since the bus was created, so far: the number the
    // next entry gets. Something that happened in between can be placed among the entries.
    std::uint64_t Recorded() const;

    std::vector<TraceEntry> Entries() const;
    void Clear();
    // The demo mode runs for hours: it keeps nothing in memory and only streams to a file.
    void SetKeepInMemory(bool keep);

    // Writes the entries kept so far, one line each; false when the file cannot be written.
    bool WriteJsonLines(const std::filesystem::path& path) const;
    // From now on, appends every new entry to this file (emptied first) as it happens, and
    // flushes it, so the file is complete even if the program dies. False when the file
    // cannot be opened; any earlier stream file is closed either way.
    bool StreamTo(const std::filesystem::path& path);
    void StopStreaming();

private:
    const std::chrono::steady_clock::time_point m_start;
    mutable std::mutex m_mutex;  // guards everything below
    std::vector<TraceEntry> m_entries;
    std::uint64_t m_recorded = 0;
    bool m_keepInMemory = true;
    std::ofstream m_stream;
};

}  // namespace velmor8::sim
