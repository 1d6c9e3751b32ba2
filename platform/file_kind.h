// What a path names, as the file system says, following symbolic links: a program that reads
// or writes a file the user named looks first, so that a directory or a socket gets a clear
// word instead of an odd failure, and a FIFO or a device is read or written as a stream
// rather than taken for a file that can be read twice.
#pragma once

#include <string>

namespace velmor8::platform {

enum class FileKind { Missing, Regular, Directory, Fifo, Device, Socket };

struct PathKind {
    FileKind kind = FileKind::Missing;
    int error = 0;  // for Missing: why the path could not be looked at (errno)
};

PathKind KindOfPath(const std::string& path);

// Why a path of this kind can be neither read nor written as a file or a stream ("it is a
// directory"); empty for the kinds that can.
std::string UnusableKindText(FileKind kind);

// The system's words for an errno value: "No such file or directory".
std::string SystemErrorText(int error);

}  // namespace velmor8::platform
