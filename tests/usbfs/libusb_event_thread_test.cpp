// The libusb backend's event thread hands the stream's sender back every block it sent, so it
// must not wait behind the ordinary threads of a busy machine while the sender does not.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <set>
#include <thread>
#include <tuple>

#include "link/libusb_backend.h"
#include "platform/thread_priority.h"
#include "sim/emulated_bus.h"
#include "tests/usbfs/backend_event_thread.h"
#include "tests/usbfs/mocked_usbfs.h"

namespace velmor8::testing::usbfs {
namespace {

// A thread's scheduling as the kernel keeps it: policy, real-time priority, nice value.
using Scheduling = std::tuple<int, int, int>;

Scheduling SchedulingOf(pid_t thread) {
    sched_param param{};
    sched_getparam(thread, &param);
    return {sched_getscheduler(thread), param.sched_priority,
            getpriority(PRIO_PROCESS, static_cast<id_t>(thread))};
}

// What the stream's sender runs at, started from this thread as the stream engine starts it.
Scheduling SendersScheduling() {
    Scheduling scheduling;
    std::thread sender([&] {
        platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
        scheduling = SchedulingOf(gettid());
    });
    sender.join();
    return scheduling;
}

TEST(LibusbEventThread, RunsAtTheStreamSendersPriority) {
    sim::EmulatedBus bus;
    const MockedUsbfs usbfs(bus);
    const Scheduling sender = SendersScheduling();
    // Where this user may not raise a thread's priority the sender runs at this thread's own,
    // and the comparison below shows nothing.
    if (sender == SchedulingOf(gettid()))
        GTEST_SKIP() << "this user may not give a thread real-time priority";

    const std::set<pid_t> before = ThreadsOfThisProcess();
    const link::LibusbBackend libusb;
    const std::set<pid_t> events = BackendEventThreadSince(before);
    ASSERT_EQ(events.size(), 1u);
    const pid_t eventThread = *events.begin();
    // The thread sets its priority as it starts, which may be a moment after the constructor.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SchedulingOf(eventThread) != sender && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(SchedulingOf(eventThread), sender);
}

}  // namespace
}  // namespace velmor8::testing::usbfs
