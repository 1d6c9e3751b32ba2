#include "tests/usbfs/skipping_clock.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace velmor8::testing::usbfs {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// A wait shorter than this is some thread's own short poll, never the program's give-up.
constexpr std::int64_t kShortestSkip = kNanosecondsPerSecond;

// Transfers in flight on frozen endpoints.
std::atomic<int> g_frozen = 0;
// How far the steady clock of this process is ahead of the real one.
std::atomic<std::int64_t> g_skippedNs = 0;

std::mutex& SkipsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<std::chrono::milliseconds>& Skips() {
    static std::vector<std::chrono::milliseconds> skips;
    return skips;
}

std::int64_t Nanoseconds(const timespec& time) {
    return time.tv_sec * kNanosecondsPerSecond + time.tv_nsec;
}
timespec Timespec(std::int64_t nanoseconds) {
    return {static_cast<time_t>(nanoseconds / kNanosecondsPerSecond),
            static_cast<long>(nanoseconds % kNanosecondsPerSecond)};
}

using ClockFunction = int (*)(clockid_t, timespec*);
using ClockWaitFunction = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);

ClockFunction LibraryClock() {
    static const auto next = reinterpret_cast<ClockFunction>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next;
}
ClockWaitFunction LibraryClockWait() {
    static const auto next =
        reinterpret_cast<ClockWaitFunction>(dlsym(RTLD_NEXT, "pthread_cond_clockwait"));
    return next;
}

}  // namespace

void FrozenTransferBegins() {
    g_frozen.fetch_add(1, std::memory_order_acq_rel);
}

void FrozenTransferEnds() {
    g_frozen.fetch_sub(1, std::memory_order_acq_rel);
}

std::vector<std::chrono::milliseconds> SkippedWaits() {
    std::lock_guard lock(SkipsMutex());
    return Skips();
}

}  // namespace velmor8::testing::usbfs

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
    using namespace velmor8::testing::usbfs;
    const int result = LibraryClock()(clock, time);
    const std::int64_t skipped = g_skippedNs.load(std::memory_order_acquire);
    if (result == 0 && clock == CLOCK_MONOTONIC && skipped != 0)
        *time = Timespec(Nanoseconds(*time) + skipped);
    return result;
}

extern "C" int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      clockid_t clock, const timespec* deadline) {
    using namespace velmor8::testing::usbfs;
    if (clock != CLOCK_MONOTONIC)
        return LibraryClockWait()(condition, mutex, clock, deadline);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t remaining = Nanoseconds(*deadline) - Nanoseconds(now);
    if (g_frozen.load(std::memory_order_acquire) > 0 && remaining >= kShortestSkip) {
        // Still holding the mutex, as a wait that timed out returns.
        g_skippedNs.fetch_add(remaining, std::memory_order_acq_rel);
        std::lock_guard lock(SkipsMutex());
        Skips().push_back(
            std::chrono::round<std::chrono::milliseconds>(std::chrono::nanoseconds(remaining)));
        return ETIMEDOUT;
    }
    // The kernel waits on the real clock.
    const timespec real = Timespec(Nanoseconds(*deadline) - g_skippedNs.load());
    return LibraryClockWait()(condition, mutex, clock, &real);
}
