#include "platform/single_instance.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

namespace velmor8::platform {
namespace {

bool IsProcessDirectory(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kernel marks an executable that was replaced or removed while it runs (a rebuild
// does that); the process is still a copy of the program.
std::string WithoutDeletedMark(std::string path) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return path;
}

std::string ExecutableName(const std::filesystem::path& processDirectory) {
    std::array<char, 4096> target{};
    const std::string link = (processDirectory / "exe").string();
    const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0)
        return std::string(kUnknownProcessName);
    const std::string path = WithoutDeletedMark(std::string(target.data(), length));
    return std::filesystem::path(path).filename().string();
}

}  // namespace

std::vector<std::string> RunningExecutableNames() {
    std::vector<std::string> names;
    // Processes come and go while the list is read; an error ends the list where it is.
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (IsProcessDirectory(pid) && pid != "0")
            names.push_back(ExecutableName(it->path()));
    }
    return names;
}

bool AnotherCopyRunning(std::string_view executableName) {
    int copies = 0;
    for (const std::string& name : RunningExecutableNames()) {
        if (name == executableName && ++copies > 1)
            return true;
    }
    return false;
}

}  // namespace velmor8::platform
