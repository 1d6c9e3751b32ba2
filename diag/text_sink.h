// A sink that writes each message as one line of text, "velmor8.link: info: ..." (the
// category's name, the level, the message), as the command-line tool shows its log on
// standard error. Lines from several threads never interleave.
#pragma once

#include <mutex>
#include <ostream>

#include "diag/log.h"

namespace velmor8::diag {

class TextSink final : public LogSink {
public:
    explicit TextSink(std::ostream& out) : m_out(out) {}
    void Write(Category category, Level level, std::string_view message) override;

private:
    std::mutex m_mutex;  // one line at a time
    std::ostream& m_out;
};

}  // namespace velmor8::diag
