// Where the tool talks: the human text on standard output, messages for the user on
// standard error, a question answered on standard input; and in JSON mode one document on
// standard output instead of the human text.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.h"
#include "core/user_messages.h"

namespace velmor8::cli {

enum class ExitStatus : int {
    Done = 0,
    Failed = 1,            // the board or a file failed; standard error names it
    WrongCommandLine = 2,  // with the usage
    NoBoard = 3,           // none attached, or another program holds it
};

// What a command ends with: its status and the fields of its JSON document.
struct Outcome {
    ExitStatus status = ExitStatus::Done;
    Json fields = Json::object();
    // The termination signal (SIGINT, SIGTERM, SIGHUP) that the command caught and closed its
    // work for; once everything is closed the process ends by it instead of the status, so
    // that a calling shell stops too. 0: none.
    int signal = 0;
};

class Console {
public:
    // terminal: standard output is a terminal, where progress may redraw its line.
    Console(std::ostream& out, std::ostream& err, std::istream& in, bool json, bool terminal);

    bool JsonMode() const { return m_json; }
    bool Terminal() const { return m_terminal; }

    // A line of the human text; nothing in JSON mode.
    void Say(std::string_view line);
    // Redraws the current line of the human text (a progress bar); nothing in JSON mode or
    // when standard output is not a terminal.
    void Redraw(std::string_view line);
    // A message for the user, on standard error in both modes, on one line (the window's
    // texts for its message boxes hold line breaks); the JSON document lists them.
    void Tell(std::string_view message);
    // Text for the user that is no message of the command's own (the usage), on standard
    // error and in neither mode part of the document.
    void Note(std::string_view text);
    // Asks on standard error and reads one line: true only for "y" or "yes".
    bool Ask(std::string_view question);

    // Writes the JSON document of a finished command, or nothing in human mode.
    void Finish(std::string_view command, const Outcome& outcome);

private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::istream& m_in;
    const bool m_json;
    const bool m_terminal;
    bool m_redrawn = false;  // the last human line was a redraw, not yet ended
    std::vector<std::string> m_told;
};

// The message seam of the shared code, on the console. The tool runs no shared code that
// asks a question; should one ever ask, the answer is Cancel, which leaves things as they are.
class ConsoleMessages final : public core::UserMessages {
public:
    explicit ConsoleMessages(Console& console) : m_console(console) {}
    void Inform(std::string_view text) override { Tell(text); }
    bool Confirm(std::string_view text) override {
        Tell(text);
        return false;
    }
    void InformCaptioned(std::string_view text, std::string_view, core::MessageIcon) override {
        Tell(text);
    }
    bool ConfirmCaptioned(std::string_view text, std::string_view) override {
        Tell(text);
        return false;
    }

    // How many messages the shared code has shown, so a caller can tell whether one came.
    int Count() const { return m_count; }

private:
    void Tell(std::string_view text) {
        ++m_count;
        m_console.Tell(text);
    }

    Console& m_console;
    int m_count = 0;
};

}  // namespace velmor8::cli
