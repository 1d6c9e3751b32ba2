#include "sim/transfer_trace.h"

#include <array>
#include <nlohmann/json.hpp>

namespace velmor8::sim {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

template <typename Bytes>
std::string Hex(const Bytes& bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

const char* StatusName(link::TransferStatus status) {
    switch (status) {
        case link::TransferStatus::Pending:
            return "pending";
        case link::TransferStatus::Completed:
            return "completed";
        case link::TransferStatus::Cancelled:
            return "cancelled";
        case link::TransferStatus::Stalled:
            return "stalled";
        case link::TransferStatus::NoDevice:
            return "no_device";
        case link::TransferStatus::Error:
            break;
    }
    return "error";
}

// The 16-bit fields go low byte first whatever the host's own byte order: a wValue of 0x0302
// becomes 02 03.
std::array<std::uint8_t, 8> SetupBytes(const link::SetupPacket& setup) {
    return {setup.bmRequestType,
            setup.bRequest,
            static_cast<std::uint8_t>(setup.wValue & 0xFF),
            static_cast<std::uint8_t>(setup.wValue >> 8),
            static_cast<std::uint8_t>(setup.wIndex & 0xFF),
            static_cast<std::uint8_t>(setup.wIndex >> 8),
            static_cast<std::uint8_t>(setup.wLength & 0xFF),
            static_cast<std::uint8_t>(setup.wLength >> 8)};
}

}  // namespace

std::string ToJsonLine(const TraceEntry& entry) {
    nlohmann::ordered_json line;
    line["time_us"] = entry.timeUs;
    line["device"] = entry.device;
    line["endpoint"] = "0x" + Hex(std::array{entry.endpoint});
    line["direction"] = entry.in ? "in" : "out";
    if (entry.setup)
        line["setup"] = Hex(SetupBytes(*entry.setup));
    line["requested"] = entry.lengthRequested;
    line["moved"] = entry.lengthMoved;
    line["status"] = StatusName(entry.status);
    line["bytes"] = Hex(entry.bytes);
    // Every text here is ASCII that this file wrote, so the strict dump cannot fail.
    return line.dump();
}

TransferTrace::TransferTrace() : m_start(std::chrono::steady_clock::now()) {}

std::int64_t TransferTrace::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
        .count();
}

bool TransferTrace::WantsBytes() const {
    std::lock_guard lock(m_mutex);
    return m_keepInMemory || m_stream.is_open();
}

void TransferTrace::Record(TraceEntry entry) {
    std::lock_guard lock(m_mutex);
    // The count goes up even when the entry is neither streamed nor kept, so the numbers count
    // transfers and not stored entries.
    entry.number = m_recorded++;
    if (m_stream.is_open()) {
        m_stream << ToJsonLine(entry) << '\n';
        m_stream.flush();
    }
    if (m_keepInMemory)
        m_entries.push_back(std::move(entry));
}

std::uint64_t TransferTrace::Recorded() const {
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

std::vector<TraceEntry> TransferTrace::Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void TransferTrace::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void TransferTrace::SetKeepInMemory(bool keep) {
    std::lock_guard lock(m_mutex);
    m_keepInMemory = keep;
    // Drops what was kept so far, but leaves m_recorded alone: numbering goes on.
    if (!keep)
        m_entries.clear();
}

bool TransferTrace::WriteJsonLines(const std::filesystem::path& path) const {
    // Entries takes the lock and copies, so the slow file writing below runs unlocked and does not
    // hold up Record. Calling it with m_mutex already held would deadlock.
    const std::vector<TraceEntry> entries = Entries();
    std::ofstream file(path, std::ios::trunc);
    for (const TraceEntry& entry : entries)
        file << ToJsonLine(entry) << '\n';
    // Closing writes out what is still buffered, so an error may show only now. A failed open also
    // leaves the fail state set, and one test covers both.
    file.close();
    return !file.fail();
}

bool TransferTrace::StreamTo(const std::filesystem::path& path) {
    std::lock_guard lock(m_mutex);
    m_stream.close();
    // Closing a stream that has no file sets its fail state, which is dropped here before the new
    // file is opened.
    m_stream.clear();
    m_stream.open(path, std::ios::trunc);
    return m_stream.is_open();
}

void TransferTrace::StopStreaming() {
    std::lock_guard lock(m_mutex);
    m_stream.close();
}

}  // namespace velmor8::sim
