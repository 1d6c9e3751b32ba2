#include "platform/value_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace velmor8::platform {
namespace {

static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

// The kernel compares and sleeps on the value's own four bytes.
std::uint32_t* Word(const std::atomic<std::int32_t>& value) {
    return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::int32_t>*>(&value));
}

}  // namespace

void WaitWhileValueIs(const std::atomic<std::int32_t>& value, std::int32_t old,
                      std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec relative{static_cast<time_t>(seconds.count()),
                            static_cast<long>((timeout - seconds).count() * 1'000'000)};
    // The kernel sleeps only while the word still holds `old`, so a store and wake that
    // come between the caller's test and this call are not missed.
    syscall(SYS_futex, Word(value), FUTEX_WAIT_PRIVATE, static_cast<std::uint32_t>(old), &relative,
            nullptr, 0);
}

void WakeValueWaiters(const std::atomic<std::int32_t>& value) {
    syscall(SYS_futex, Word(value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace velmor8::platform
