// The message seam for tests: every text is recorded, and questions get scripted answers.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/user_messages.h"

namespace velmor8::testing {

class RecordingMessages final : public core::UserMessages {
public:
    void Inform(std::string_view text) override { InformCaptioned(text, "", {}); }
    bool Confirm(std::string_view text) override { return ConfirmCaptioned(text, ""); }
    void InformCaptioned(std::string_view text, std::string_view caption,
                         core::MessageIcon icon) override {
        m_texts.emplace_back(text);
        m_captions.emplace_back(caption);
        m_icons.push_back(icon);
    }
    bool ConfirmCaptioned(std::string_view text, std::string_view caption) override {
        m_texts.emplace_back(text);
        m_captions.emplace_back(caption);
        m_icons.push_back(core::MessageIcon::Question);
        // A real box runs the event loop while it waits for the user.
        if (m_whileAsking) {
            const std::function<void()> action = std::move(m_whileAsking);
            m_whileAsking = nullptr;
            action();
        }
        if (m_answers.empty())
            return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void AnswerNext(bool ok) { m_answers.push_back(ok); }
    // Runs once inside the next question, before it is answered.
    void WhileAskingNext(std::function<void()> action) { m_whileAsking = std::move(action); }
    const std::vector<std::string>& Texts() const { return m_texts; }
    // One per text: the caption ("" for the plain messages) and the icon.
    const std::vector<std::string>& Captions() const { return m_captions; }
    const std::vector<core::MessageIcon>& Icons() const { return m_icons; }
    void Clear() {
        m_texts.clear();
        m_captions.clear();
        m_icons.clear();
    }

private:
    std::vector<std::string> m_texts;
    std::vector<std::string> m_captions;
    std::vector<core::MessageIcon> m_icons;
    std::deque<bool> m_answers;
    std::function<void()> m_whileAsking;
};

}  // namespace velmor8::testing
