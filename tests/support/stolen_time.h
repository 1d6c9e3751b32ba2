// The CPU time that the machine's hypervisor took away from this machine: what tells the
// machine's own hiccups from the program's where a stream must keep real time.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

namespace velmor8::testing {

// Summed over the machine's CPUs, in seconds; 0 where the kernel does not tell.
inline double StolenSeconds() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double ticks[8] = {};
    stat >> cpu;
    for (double& value : ticks)
        stat >> value;
    return ticks[7] / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace velmor8::testing
