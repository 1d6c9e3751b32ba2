// A time source for tests: sleeping advances its clock at once and is recorded, so a test
// asserts the waits without spending them, and where each fell among other events that the
// test counts (the transfers on the emulated bus), so it can assert their order too. A test
// can also have something happen in the middle of a sleep, as a cable pulled while the
// program waits for the board.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/time_source.h"

namespace velmor8::testing {

class RecordingTimeSource final : public core::TimeSource {
public:
    std::int64_t NowMs() override { return m_now; }
    void SleepMs(int milliseconds) override {
        m_sleeps.push_back(milliseconds);
        m_placedSleeps.push_back({milliseconds, m_eventsSoFar ? m_eventsSoFar() : 0});
        m_now += milliseconds;
        if (!m_cue || m_cue->milliseconds != milliseconds || --m_cue->remaining > 0)
            return;
        // Taken off first: the action may lead to more sleeps.
        const std::function<void()> action = std::move(m_cue->action);
        m_cue.reset();
        action();
    }

    // Runs the action once, inside the occurrence-th sleep of this length from now on
    // (1: the next one).
    void During(int milliseconds, int occurrence, std::function<void()> action) {
        m_cue = Cue{milliseconds, occurrence, std::move(action)};
    }
    bool CuePending() const { return m_cue.has_value(); }

    // Sleeps are placed among the events that this counts: each takes the count at its start.
    void PlaceSleepsAmong(std::function<std::uint64_t()> eventsSoFar) {
        m_eventsSoFar = std::move(eventsSoFar);
    }
    struct PlacedSleep {
        int milliseconds;
        std::uint64_t after;  // how many of the counted events had happened before it
    };

    const std::vector<int>& Sleeps() const { return m_sleeps; }
    const std::vector<PlacedSleep>& PlacedSleeps() const { return m_placedSleeps; }
    void ClearSleeps() {
        m_sleeps.clear();
        m_placedSleeps.clear();
    }

private:
    struct Cue {
        int milliseconds;
        int remaining;
        std::function<void()> action;
    };

    std::int64_t m_now = 1'000'000;
    std::vector<int> m_sleeps;
    std::vector<PlacedSleep> m_placedSleeps;
    std::function<std::uint64_t()> m_eventsSoFar;
    std::optional<Cue> m_cue;
};

}  // namespace velmor8::testing
