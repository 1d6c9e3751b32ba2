#include "cli/console.h"

#include <istream>
#include <ostream>

namespace velmor8::cli {

Console::Console(std::ostream& out, std::ostream& err, std::istream& in, bool json, bool terminal)
    : m_out(out), m_err(err), m_in(in), m_json(json), m_terminal(terminal) {}

void Console::Say(std::string_view line) {
    if (m_json)
        return;
    if (m_redrawn) {
        m_out << '\n';
        m_redrawn = false;
    }
    m_out << line << '\n' << std::flush;
}

void Console::Redraw(std::string_view line) {
    if (m_json || !m_terminal)
        return;
    m_out << '\r' << line << std::flush;
    m_redrawn = true;
}

void Console::Tell(std::string_view message) {
    if (m_redrawn) {
        m_out << '\n' << std::flush;
        m_redrawn = false;
    }
    m_told.emplace_back(message);
    m_err << "velmor8ctl: " << message << '\n' << std::flush;
}

void Console::Note(std::string_view text) {
    m_err << text << std::flush;
}

bool Console::Ask(std::string_view question) {
    m_err << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(m_in, answer)) {
        m_err << '\n';
        return false;
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

void Console::Finish(std::string_view command, const Outcome& outcome) {
    if (m_redrawn && !m_json) {
        m_out << '\n';
        m_redrawn = false;
    }
    if (!m_json)
        return;
    Json document = Json::object();
    document["command"] = std::string(command);
    document["exit_status"] = static_cast<int>(outcome.status);
    Json messages = Json::array();
    for (const std::string& message : m_told)
        messages.push_back(message);
    document["messages"] = std::move(messages);
    // The command's own fields follow, in the order it set them.
    for (const auto& [key, value] : outcome.fields.items())
        document[key] = value;
    m_out << DumpDocument(document) << std::flush;
}

}  // namespace velmor8::cli
