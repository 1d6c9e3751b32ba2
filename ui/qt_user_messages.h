// The program's message boxes: every message of the controller and the board link goes
// through here, in a box owned by the main window once it exists.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/user_messages.h"

namespace velmor8::ui {

class QtUserMessages final : public core::UserMessages {
public:
    void SetOwner(QWidget* owner) { m_owner = owner; }

    void Inform(std::string_view text) override;
    bool Confirm(std::string_view text) override;
    void InformCaptioned(std::string_view text, std::string_view caption,
                         core::MessageIcon icon) override;
    bool ConfirmCaptioned(std::string_view text, std::string_view caption) override;

private:
    QPointer<QWidget> m_owner;
};

}  // namespace velmor8::ui
