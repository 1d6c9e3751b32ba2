// The document opener for tests: every file asked for is recorded, and the answer is the
// shell code a test sets.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/document_opener.h"

namespace velmor8::testing {

class RecordingOpener final : public platform::DocumentOpener {
public:
    int Open(const std::filesystem::path& file) override {
        opened.push_back(file);
        return answer;
    }

    std::vector<std::filesystem::path> opened;
    int answer = platform::kShellOpened;
};

}  // namespace velmor8::testing
