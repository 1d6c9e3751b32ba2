// The scheduling priority of the stream threads: the feeder above the program's other
// threads and everything else ordinary on the machine, the sender above both, so a busy
// machine delays neither.
#pragma once

namespace velmor8::platform {

enum class ThreadPriority {
    // The lowest real-time priority; where real-time is not allowed, two nice steps above
    // the thread that starts it.
    HighestNormal,
    // The real-time priority one above, below the kernel's own real-time threads (USB
    // interrupts); where real-time is not allowed, unchanged.
    TimeCritical,
};

// Moves the calling thread to this priority, as far as the system lets this user. Never
// fails.
void SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace velmor8::platform
