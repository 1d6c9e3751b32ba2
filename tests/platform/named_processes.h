// Processes with chosen executable names for the single-instance tests: each is a copy of
// sleep(1) under that name in a private folder, ended and removed with this object.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace velmor8::testing {

class NamedProcesses {
public:
    NamedProcesses()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("velmor8-processes-" + std::to_string(std::random_device{}()))) {}
    ~NamedProcesses() {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_folder);
    }
    NamedProcesses(const NamedProcesses&) = delete;
    NamedProcesses& operator=(const NamedProcesses&) = delete;

    // Starts one more process whose executable is called name; it has run exec when this
    // returns, so /proc already shows the name.
    void Start(const std::string& name) {
        const auto folder = m_folder / std::to_string(m_pids.size());
        std::filesystem::create_directories(folder);
        const auto executable = folder / name;
        std::filesystem::copy_file("/bin/sleep", executable);
        std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
        m_executables.push_back(executable);
        const std::string path = executable.string();
        std::string seconds = "600";
        char* argv[] = {const_cast<char*>(path.c_str()), seconds.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0)
            m_pids.push_back(pid);
    }

    // Deletes the executables of the running processes, as a rebuild replaces a program.
    void RemoveExecutables() {
        for (const auto& executable : m_executables)
            std::filesystem::remove(executable);
    }

private:
    std::filesystem::path m_folder;
    std::vector<std::filesystem::path> m_executables;
    std::vector<pid_t> m_pids;
};

}  // namespace velmor8::testing
