#include "diag/log.h"

#include <iomanip>

namespace velmor8::diag {
namespace {

// Set before the threads that log start and cleared after they have ended, by the program's
// start-up or a test; read by every message that is on.
std::atomic<LogSink*> g_sink = nullptr;

constexpr std::uint8_t Bit(Level level) {
    return static_cast<std::uint8_t>(1u << static_cast<int>(level));
}

}  // namespace

const char* LevelName(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
    }
    return "";
}

void SetSink(LogSink* sink) {
    g_sink.store(sink, std::memory_order_release);
}

void Enable(Category category, Level level, bool on) {
    auto& bits = detail::g_enabled[static_cast<std::size_t>(category)];
    if (on)
        bits.fetch_or(Bit(level), std::memory_order_relaxed);
    else
        bits.fetch_and(static_cast<std::uint8_t>(~Bit(level)), std::memory_order_relaxed);
}

void EnableFrom(Level lowest) {
    for (int c = 0; c < kCategoryCount; ++c) {
        for (int l = 0; l < kLevelCount; ++l)
            Enable(static_cast<Category>(c), static_cast<Level>(l), l >= static_cast<int>(lowest));
    }
}

void DisableAll() {
    for (auto& bits : detail::g_enabled)
        bits.store(0, std::memory_order_relaxed);
}

void Write(Category category, Level level, std::string_view message) {
    if (LogSink* sink = g_sink.load(std::memory_order_acquire))
        sink->Write(category, level, message);
}

std::ostream& operator<<(std::ostream& out, Hex hex) {
    const std::ios::fmtflags flags = out.flags();
    const char fill = out.fill('0');
    out << std::hex << std::uppercase << std::setw(hex.digits) << hex.value;
    out.fill(fill);
    out.flags(flags);
    return out;
}

std::ostream& operator<<(std::ostream& out, HexBytes hex) {
    for (std::size_t k = 0; k < hex.bytes.size(); ++k)
        out << (k ? " " : "") << Hex{hex.bytes[k]};
    return out;
}

}  // namespace velmor8::diag
