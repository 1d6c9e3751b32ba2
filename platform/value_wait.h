// Sleeping until another thread changes a 32-bit atomic value, without a lock and without
// polling: the waiter sleeps in the kernel and the writer wakes it after its store. The writer
// of the value stays its only writer; waking does not write it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace velmor8::platform {

// Returns once the value is no longer `old`, once WakeValueWaiters was called for it, or once
// `timeout` has passed, whichever comes first; it may also return early for no reason, so the
// caller tests its condition again.
void WaitWhileValueIs(const std::atomic<std::int32_t>& value, std::int32_t old,
                      std::chrono::milliseconds timeout);

// Wakes every thread in WaitWhileValueIs on this value; call it after the store.
void WakeValueWaiters(const std::atomic<std::int32_t>& value);

}  // namespace velmor8::platform
