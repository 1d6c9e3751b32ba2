#include "cli/console.h"

#include <istream>
#include <ostream>

#include "platform/signal_exit.h"

namespace velmor8::cli {
namespace {

// The message with each run of line breaks, and the blanks around it, made one blank.
std::string OneLine(std::string_view message) {
    std::string line;
    bool broken = false;
    for (const char c : message) {
        if (c == '\n' || c == '\r') {
            broken = true;
            continue;
        }
        if (broken) {
            if (c == ' ')
                continue;
            while (line.ends_with(' '))
                line.pop_back();
            if (!line.empty())
                line += ' ';
            broken = false;
        }
        line += c;
    }
    return line;
}

}  // namespace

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
    m_told.push_back(OneLine(message));
    m_err << "velmor8ctl: " << m_told.back() << '\n' << std::flush;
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
    // Ended by a signal, the process has the status a shell reports for that.
    document["exit_status"] = outcome.signal != 0 ? platform::ShellStatusOfSignal(outcome.signal)
                                                  : static_cast<int>(outcome.status);
    if (outcome.signal != 0)
        document["ended_by_signal"] = platform::SignalName(outcome.signal);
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
