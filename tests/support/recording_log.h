// The diagnostic log for tests: while one of these lives it is the process's sink, with every
// level of every category on (or the ones a test turns on), and it keeps each message with
// its category and level. Messages may come from any thread. Everything is off again once it
// has gone; the threads that log must have ended by then.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "diag/log.h"

namespace velmor8::testing {

struct LoggedLine {
    diag::Category category;
    diag::Level level;
    std::string text;
};

class RecordingLog final : public diag::LogSink {
public:
    enum class Start { AllOn, AllOff };
    explicit RecordingLog(Start start = Start::AllOn) {
        diag::SetSink(this);
        if (start == Start::AllOn)
            diag::EnableFrom(diag::Level::Debug);
    }
    ~RecordingLog() override {
        diag::DisableAll();
        diag::SetSink(nullptr);
    }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    void Write(diag::Category category, diag::Level level, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({category, level, std::string(text)});
    }

    std::vector<LoggedLine> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The texts of one category at one level, in order.
    std::vector<std::string> Texts(diag::Category category, diag::Level level) const {
        std::vector<std::string> texts;
        for (const LoggedLine& line : Lines()) {
            if (line.category == category && line.level == level)
                texts.push_back(line.text);
        }
        return texts;
    }
    // Whether a message of this category and level holds this text.
    bool Has(diag::Category category, diag::Level level, std::string_view part) const {
        for (const std::string& text : Texts(category, level)) {
            if (text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

}  // namespace velmor8::testing
