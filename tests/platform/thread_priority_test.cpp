#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <optional>
#include <thread>

namespace velmor8::platform {
namespace {

struct Scheduling {
    int policy = -1;
    int priority = -1;
};

// The policy and real-time priority that a fresh thread has once it asked for this priority,
// or asked for nothing.
Scheduling OnThreadAsking(std::optional<ThreadPriority> priority) {
    Scheduling result;
    std::thread([&] {
        if (priority)
            SetCurrentThreadPriority(*priority);
        sched_param param{};
        pthread_getschedparam(pthread_self(), &result.policy, &param);
        result.priority = param.sched_priority;
    }).join();
    return result;
}

bool RealTimeAllowed() {
    bool allowed = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    return allowed;
}

// A nice value only weighs a thread against the others; with every core busy the feeder must
// still come first, so it is real-time too, one step below the sender.
TEST(ThreadPriority, TheFeederIsRealTimeBelowTheSenderAndAboveEveryOrdinaryThread) {
    if (!RealTimeAllowed())
        GTEST_SKIP() << "this user may not use real-time scheduling";
    const Scheduling ordinary = OnThreadAsking(std::nullopt);
    const Scheduling feeder = OnThreadAsking(ThreadPriority::HighestNormal);
    const Scheduling sender = OnThreadAsking(ThreadPriority::TimeCritical);
    EXPECT_EQ(ordinary.policy, SCHED_OTHER);
    EXPECT_EQ(feeder.policy, SCHED_FIFO);
    EXPECT_EQ(sender.policy, SCHED_FIFO);
    EXPECT_LT(feeder.priority, sender.priority);
}

}  // namespace
}  // namespace velmor8::platform
