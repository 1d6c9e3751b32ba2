#include "platform/process_priority.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace velmor8::platform {
namespace {

int CurrentNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

// The lowest nice value RLIMIT_NICE lets an unprivileged process take: 20 - limit.
int NiceFloor() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return 20;
    const rlim_t capped =
        limit.rlim_cur == RLIM_INFINITY ? 40 : std::min<rlim_t>(limit.rlim_cur, 40);
    return 20 - static_cast<int>(capped);
}

}  // namespace

void RaiseProcessPriority() {
    const int before = CurrentNice();
    if (before <= kRaisedNice)
        return;
    // Privileged users get the target at once; everyone else as much of it as their limit
    // grants.
    if (setpriority(PRIO_PROCESS, 0, kRaisedNice) != 0) {
        const int floor = std::max(NiceFloor(), kRaisedNice);
        if (floor < before)
            setpriority(PRIO_PROCESS, 0, floor);
    }
}

}  // namespace velmor8::platform
