#include "platform/document_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace velmor8::platform {
namespace {

constexpr int kAnswerPollMs = 10;

// xdg-open's own exit codes.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgNoTool = 3;

// What the file system says before anything is started: the opener would only give vaguer
// answers for the same faults.
int CheckFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return kShellPathNotFound;
    if (!std::filesystem::exists(file, error))
        return error.value() == EACCES ? kShellAccessDenied : kShellFileNotFound;
    if (::access(file.c_str(), R_OK) != 0)
        return errno == EACCES ? kShellAccessDenied : kShellFileNotFound;
    return kShellOpened;
}

int MapExitStatus(int status) {
    if (!WIFEXITED(status))
        return kShellAssociationIncomplete;
    switch (WEXITSTATUS(status)) {
        case 0:
            return kShellOpened;
        case kXdgFileMissing:
            return kShellFileNotFound;
        case kXdgNoTool:
            return kShellNoAssociation;
        default:
            // A program was found for the file but did not open it.
            return kShellAssociationIncomplete;
    }
}

}  // namespace

int XdgDocumentOpener::Open(const std::filesystem::path& file) {
    if (const int checked = CheckFile(file); checked != kShellOpened)
        return checked;

    std::string path = file.string();
    std::vector<char*> argv{m_program.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener talks to nobody: no terminal input, and its chatter goes nowhere.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, m_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return kShellNoAssociation;  // no opener at all: nothing on this desktop opens files

    int status = 0;
    for (int waited = 0;; waited += kAnswerPollMs) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return MapExitStatus(status);
        if (ended < 0 && errno != EINTR)
            return kShellAssociationIncomplete;
        if (waited >= m_answerPatienceMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerPollMs));
    }
    // Still running: a viewer in the opener's own process is showing the file. Reap it
    // whenever it ends, so it leaves no zombie behind.
    std::thread([child] {
        int ignored = 0;
        while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kShellOpened;
}

std::filesystem::path ResolveDocument(const std::filesystem::path& startDirectory,
                                      std::string_view relativePath) {
    std::string portable(relativePath);
    std::replace(portable.begin(), portable.end(), '\\', '/');
    return startDirectory / std::filesystem::path(portable);
}

std::vector<std::filesystem::path> ProgramDocumentFolders() {
    const std::filesystem::path programDirectory = ProgramDirectory();
    if (programDirectory.empty())
        return {};
    return {programDirectory, (programDirectory / VELMOR8_DATA_FROM_PROGRAM).lexically_normal()};
}

std::filesystem::path LocateDocument(const std::filesystem::path& startDirectory,
                                     std::string_view relativePath,
                                     const std::vector<std::filesystem::path>& folders) {
    const std::filesystem::path inStart = ResolveDocument(startDirectory, relativePath);
    std::error_code error;
    if (std::filesystem::exists(inStart, error))
        return inStart;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path there = ResolveDocument(folder, relativePath);
        if (std::filesystem::exists(there, error))
            return there;
    }
    return inStart;
}

std::filesystem::path ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace velmor8::platform
