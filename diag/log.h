// The libraries' diagnostic log: what the program saw, for the engineer whose board
// misbehaves (which devices the search found, what the chip probe answered, an echo that
// differed, a stream whose feeder fell behind, each step of a firmware upgrade). A message
// has a category, its library's, and a level; nothing is written until a program installs a
// sink and turns categories on, and then only the levels turned on. The window shows it
// through Qt's logging categories ("velmor8.link" and so on, QT_LOGGING_RULES), the tool on
// standard error with -v. A message is written as
//
//     VELMOR8_LOG(Link, Info) << "found " << count << " devices";
//
// and while its category's level is off that costs one relaxed load of a byte and a branch:
// nothing after the macro is evaluated, no text is made. Any thread may log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <string_view>

namespace velmor8::diag {

// Debug: detail that only a developer reading along needs (each probe's bytes, each wait).
// Info: what the program found and did (the devices seen, the board opened, a firmware step).
// Warning: something went wrong that the program copes with (an echo that differed, a feeder
// that fell behind, a device that could not be opened).
enum class Level : std::uint8_t { Debug, Info, Warning };
inline constexpr int kLevelCount = 3;

// One a library that logs; its name is what both programs call it.
enum class Category : std::uint8_t { Link, Stream, Firmware, Control, Platform, Session };
inline constexpr int kCategoryCount = 6;
inline constexpr std::array<const char*, kCategoryCount> kCategoryNames{
    "velmor8.link",    "velmor8.stream",   "velmor8.firmware",
    "velmor8.control", "velmor8.platform", "velmor8.session"};

constexpr const char* CategoryName(Category category) {
    return kCategoryNames[static_cast<std::size_t>(category)];
}
const char* LevelName(Level level);

// Where the messages go. Write is called from whichever thread logs, several at once.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(Category category, Level level, std::string_view message) = 0;
};

// The process's sink, or none (null). It must outlive every thread that may still log.
void SetSink(LogSink* sink);
// Turns one level of one category on or off; all are off at the start.
void Enable(Category category, Level level, bool on);
// Every category from this level up, the levels below off; or everything off.
void EnableFrom(Level lowest);
void DisableAll();

namespace detail {
// Bit n of a category's byte is level n. Read by every log statement, written only when a
// program or a test changes what is logged, so relaxed order is enough.
inline std::array<std::atomic<std::uint8_t>, kCategoryCount> g_enabled{};
}  // namespace detail

inline bool Enabled(Category category, Level level) {
    const std::uint8_t bits =
        detail::g_enabled[static_cast<std::size_t>(category)].load(std::memory_order_relaxed);
    return (bits >> static_cast<int>(level) & 1) != 0;
}

// Hands a message to the sink, if there is one; VELMOR8_LOG has checked the level.
void Write(Category category, Level level, std::string_view message);

// One message being put together; it goes to the sink when the statement ends.
class Line {
public:
    Line(Category category, Level level) : m_category(category), m_level(level) {}
    ~Line() { Write(m_category, m_level, m_text.view()); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    template <typename T>
    Line& operator<<(const T& value) {
        m_text << value;
        return *this;
    }

private:
    const Category m_category;
    const Level m_level;
    std::ostringstream m_text;
};

// Lets the macro be one expression, so that it sits safely in an if without braces.
struct Discard {
    void operator&(Line&) const {}
};

// A number in hexadecimal with this many digits at least ("0x" not included), and bytes as
// hexadecimal pairs separated by spaces: a USB identity, a packet.
struct Hex {
    unsigned value;
    int digits = 2;
};
std::ostream& operator<<(std::ostream& out, Hex hex);
struct HexBytes {
    std::span<const std::uint8_t> bytes;
};
std::ostream& operator<<(std::ostream& out, HexBytes hex);

}  // namespace velmor8::diag

#define VELMOR8_LOG(category, level)                                                              \
    !::velmor8::diag::Enabled(::velmor8::diag::Category::category, ::velmor8::diag::Level::level) \
        ? (void)0                                                                                 \
        : ::velmor8::diag::Discard() & ::velmor8::diag::Line(::velmor8::diag::Category::category, \
                                                             ::velmor8::diag::Level::level)
