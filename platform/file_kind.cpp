#include "platform/file_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace velmor8::platform {

PathKind KindOfPath(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return {FileKind::Missing, errno};
    if (S_ISREG(status.st_mode))
        return {FileKind::Regular};
    if (S_ISDIR(status.st_mode))
        return {FileKind::Directory};
    if (S_ISFIFO(status.st_mode))
        return {FileKind::Fifo};
    if (S_ISSOCK(status.st_mode))
        return {FileKind::Socket};
    return {FileKind::Device};
}

std::string UnusableKindText(FileKind kind) {
    switch (kind) {
        case FileKind::Directory:
            return "it is a directory";
        case FileKind::Socket:
            return "it is a socket, not a file";
        default:
            return {};
    }
}

std::string SystemErrorText(int error) {
    return std::generic_category().message(error);
}

}  // namespace velmor8::platform
