#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace velmor8::platform {

void SetCurrentThreadPriority(ThreadPriority priority) {
    if (priority == ThreadPriority::TimeCritical) {
        // The lowest real-time priority is above every ordinary thread and leaves the
        // kernel's interrupt threads, which the USB transfers need, above the sender.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        return;
    }
    // On Linux a nice value set for a thread id applies to that thread alone.
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, nice - 2);
}

}  // namespace velmor8::platform
