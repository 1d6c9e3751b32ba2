#include "cli/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_kind.h"

namespace velmor8::cli {
namespace {

// Why the path cannot be opened as a file or a stream, looked at without opening it.
std::string WhyNotUsable(const std::string& path) {
    const platform::PathKind kind = platform::KindOfPath(path);
    if (kind.kind == platform::FileKind::Missing)
        return platform::SystemErrorText(kind.error);
    return platform::UnusableKindText(kind.kind);
}

// Until the end of the stream or the limit; false, with errno, on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t count = read(fd, bytes.data() + got, limit - got);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return true;
}

}  // namespace

FileStart ReadFileStart(const std::string& path, std::size_t limit) {
    FileStart start;
    const bool standardInput = path == kStandardStream;
    if (!standardInput) {
        start.whyNot = WhyNotUsable(path);
        if (!start.whyNot.empty())
            return start;
    }
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        start.whyNot = platform::SystemErrorText(errno);
        return start;
    }
    start.read = ReadUpTo(fd, limit, start.bytes);
    if (!start.read)
        start.whyNot = platform::SystemErrorText(errno);
    if (!standardInput)
        close(fd);
    return start;
}

std::string WriteToStream(const std::string& path, std::span<const std::uint8_t> bytes) {
    const bool standardOutput = path == kStandardStream;
    if (!standardOutput) {
        if (std::string whyNot = WhyNotUsable(path); !whyNot.empty())
            return whyNot;
    }
    const int fd = standardOutput ? STDOUT_FILENO : open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return platform::SystemErrorText(errno);
    std::string whyNot;
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            whyNot = count < 0 ? platform::SystemErrorText(errno) : "it takes no more bytes";
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (!standardOutput && close(fd) != 0 && whyNot.empty())
        whyNot = platform::SystemErrorText(errno);
    return whyNot;
}

std::string WhyNotAReadableFile(const std::string& path) {
    const platform::PathKind kind = platform::KindOfPath(path);
    switch (kind.kind) {
        case platform::FileKind::Missing:
            return platform::SystemErrorText(kind.error);
        case platform::FileKind::Regular:
            return access(path.c_str(), R_OK) == 0 ? "" : platform::SystemErrorText(errno);
        case platform::FileKind::Fifo:
            return "it is a FIFO, not a file";
        case platform::FileKind::Device:
            return "it is a device, not a file";
        default:
            return platform::UnusableKindText(kind.kind);
    }
}

bool IsStandardOutput(const std::string& path) {
    if (path == kStandardStream)
        return true;
    struct stat named {};
    struct stat output {};
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

std::string WhyNoFileCanBeCreated(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    const platform::PathKind kind = platform::KindOfPath(folder.string());
    if (kind.kind == platform::FileKind::Missing)
        return "its folder " + folder.string() + ": " + platform::SystemErrorText(kind.error);
    if (kind.kind != platform::FileKind::Directory)
        return "its folder " + folder.string() + " is no folder";
    if (access(folder.c_str(), W_OK) != 0)
        return "its folder " + folder.string() + ": " + platform::SystemErrorText(errno);
    return {};
}

}  // namespace velmor8::cli
