// Every message box of the program goes through this interface, so tests read the exact
// text and answer the questions.
#pragma once

#include <string_view>

namespace velmor8::core {

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // A message with an OK button.
    virtual void Inform(std::string_view text) = 0;
    // A question with OK and Cancel; true for OK.
    virtual bool Confirm(std::string_view text) = 0;
};

}  // namespace velmor8::core
