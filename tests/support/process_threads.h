// The threads of this process as the kernel lists them (/proc/self/task): what lets a test or
// a bench find a thread that a library started for itself, to look at its scheduling or its
// CPU time.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace velmor8::testing {

inline std::set<pid_t> ThreadsOfThisProcess() {
    std::set<pid_t> threads;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.')
                threads.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
        }
        closedir(tasks);
    }
    return threads;
}

// The threads started since `before` was taken, and still running.
inline std::set<pid_t> ThreadsStartedSince(const std::set<pid_t>& before) {
    std::set<pid_t> added;
    std::ranges::set_difference(ThreadsOfThisProcess(), before, std::inserter(added, added.end()));
    return added;
}

// The name the thread gave itself (or inherited), as ps shows it.
inline std::string ThreadName(pid_t thread) {
    std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace velmor8::testing
