/*
 * Numbers finished transfers and hands each one to memory, to a stream file, to both or to
 * neither. Record does the numbering, the streaming and the keeping under one hold of m_mutex, so
 * the numbers, the streamed lines and the kept entries all follow the same order. ToJsonLine
 * formats entries for the live stream as well as for WriteJsonLines, which keeps the two kinds of
 * file alike. NowUs takes no lock because it reads only the constant m_start.
 */
#include "sim/transfer_trace.h"

#include <array>

namespace velmor8::sim {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The high four bits come first, so 0x5A is appended as "5a" and a small value keeps its leading
// zero.
void AppendHex(std::string& out, std::uint8_t byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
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
    std::string line = "{\"time_us\":" + std::to_string(entry.timeUs);
    line += ",\"device\":" + std::to_string(entry.device);
    line += ",\"endpoint\":\"0x";
    AppendHex(line, entry.endpoint);
    line += entry.in ? "\",\"direction\":\"in\"" : "\",\"direction\":\"out\"";
    if (entry.setup) {
        line += ",\"setup\":\"";
        for (std::uint8_t byte : SetupBytes(*entry.setup))
            AppendHex(line, byte);
        line += '"';
    }
    line += ",\"requested\":" + std::to_string(entry.lengthRequested);
    line += ",\"moved\":" + std::to_string(entry.lengthMoved);
    line += ",\"status\":\"";
    line += StatusName(entry.status);
    line += "\",\"bytes\":\"";
    // Room for two digits per byte and the closing quote and brace, so that a long payload does
    // not make the string grow again and again.
    line.reserve(line.size() + 2 * entry.bytes.size() + 2);
    for (std::uint8_t byte : entry.bytes)
        AppendHex(line, byte);
    line += "\"}";
    return line;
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
