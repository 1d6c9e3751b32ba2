#include "diag/text_sink.h"

#include <string>

namespace velmor8::diag {

void TextSink::Write(Category category, Level level, std::string_view message) {
    // Made whole first and written at once: an unbuffered stream such as standard error then
    // takes it in one piece, between the lines the program writes itself.
    std::string line = CategoryName(category);
    line.append(": ").append(LevelName(level)).append(": ").append(message).append("\n");
    std::lock_guard lock(m_mutex);
    m_out.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_out.flush();
}

}  // namespace velmor8::diag
