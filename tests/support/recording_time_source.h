// A time source for tests: sleeping advances its clock at once and is recorded, so a test
// asserts the waits without spending them.
#pragma once

#include <vector>

#include "core/time_source.h"

namespace velmor8::testing {

class RecordingTimeSource final : public core::TimeSource {
public:
    std::int64_t NowMs() override { return m_now; }
    void SleepMs(int milliseconds) override {
        m_sleeps.push_back(milliseconds);
        m_now += milliseconds;
    }

    const std::vector<int>& Sleeps() const { return m_sleeps; }
    void ClearSleeps() { m_sleeps.clear(); }

private:
    std::int64_t m_now = 1'000'000;
    std::vector<int> m_sleeps;
};

}  // namespace velmor8::testing
