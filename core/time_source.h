// Every wait of the control path goes through one time source, so a test can check that
// a wait happened without spending the time. Stream threads keep real time.
#pragma once

#include <cstdint>

namespace velmor8::core {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(int milliseconds) = 0;
};

// The steady clock and a real sleep.
class SystemTimeSource final : public TimeSource {
public:
    std::int64_t NowMs() override;
    void SleepMs(int milliseconds) override;
};

}  // namespace velmor8::core
