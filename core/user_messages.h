// Every message box of the program goes through this interface, so tests read the exact
// text and answer the questions.
#pragma once

#include <string_view>

namespace velmor8::core {

enum class MessageIcon { Warning, Error, Question };

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // A message with an OK button.
    virtual void Inform(std::string_view text) = 0;
    // A question with OK and Cancel; true for OK.
    virtual bool Confirm(std::string_view text) = 0;
    // The same with a caption and icon of the message's own, where one is prescribed.
    virtual void InformCaptioned(std::string_view text, std::string_view caption,
                                 MessageIcon icon) = 0;
    virtual bool ConfirmCaptioned(std::string_view text, std::string_view caption) = 0;
};

}  // namespace velmor8::core
