// The scheduling priority of the stream threads: the feeder just above the program's other
// threads, the sender above both, so a busy machine delays neither.
#pragma once

namespace velmor8::platform {

enum class ThreadPriority {
    HighestNormal,  // two nice steps above the thread that starts it
    TimeCritical,   // real-time, below the kernel's own real-time threads (USB interrupts)
};

// Moves the calling thread to this priority where the system lets this user do it; where it
// does not, the thread keeps the priority it has. Never fails.
void SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace velmor8::platform
