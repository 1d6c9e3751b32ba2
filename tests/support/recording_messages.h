// The message seam for tests: every text is recorded, and questions get scripted answers.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/user_messages.h"

namespace velmor8::testing {

class RecordingMessages final : public core::UserMessages {
public:
    void Inform(std::string_view text) override { m_texts.emplace_back(text); }
    bool Confirm(std::string_view text) override {
        m_texts.emplace_back(text);
        if (m_answers.empty())
            return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void AnswerNext(bool ok) { m_answers.push_back(ok); }
    const std::vector<std::string>& Texts() const { return m_texts; }
    void Clear() { m_texts.clear(); }

private:
    std::vector<std::string> m_texts;
    std::deque<bool> m_answers;
};

}  // namespace velmor8::testing
