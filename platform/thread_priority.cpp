#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "diag/log.h"

namespace velmor8::platform {

void SetCurrentThreadPriority(ThreadPriority priority) {
    // The two lowest real-time priorities: above every ordinary thread, however many of them
    // keep the cores busy, and far below the kernel's interrupt threads, which the USB
    // transfers need. A nice value alone is no such bound: with every core busy, a feeder two
    // nice steps up was seen to fall a whole sender's window behind.
    sched_param param{};
    param.sched_priority =
        sched_get_priority_min(SCHED_FIFO) + (priority == ThreadPriority::TimeCritical ? 1 : 0);
    const int refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (refused != 0) {
        VELMOR8_LOG(Platform, Info) << "real-time scheduling refused (" << std::strerror(refused)
                                    << "): the stream's threads run at normal priority";
    }
    if (refused == 0 || priority == ThreadPriority::TimeCritical)
        return;
    // Without the right to real-time scheduling. On Linux a nice value set for a thread id
    // applies to that thread alone.
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, nice - 2);
}

}  // namespace velmor8::platform
