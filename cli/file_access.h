// The files the tool reads and writes for the user, who may name anything. Each is opened
// once: a FIFO, a pipe or a device is read or written as the stream it is and never opened a
// second time (which would wait for good on a FIFO whose writer is done), "-" stands for
// standard input or output, and a directory or a socket gets a clear reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor8::cli {

// The file name that stands for standard input or standard output.
inline constexpr std::string_view kStandardStream = "-";

struct FileStart {
    bool read = false;
    std::vector<std::uint8_t> bytes;  // at most the limit asked for
    std::string whyNot;               // for the user, when not read
};

// Up to limit bytes from the start of the file, or of standard input for "-".
FileStart ReadFileStart(const std::string& path, std::size_t limit);

// Writes the bytes into a file that is there already as a stream (a FIFO, a device), or to
// standard output for "-"; nothing is truncated, created or renamed. Empty when written,
// otherwise why not.
std::string WriteToStream(const std::string& path, std::span<const std::uint8_t> bytes);

// Why the path names no regular file that this user may read (one that is missing, a FIFO, a
// device, a directory or a socket); empty when it does. For what must be read as a whole,
// with its length known first.
std::string WhyNotAReadableFile(const std::string& path);

// The path is "-" or names the file standard output goes to (/dev/stdout, say), where no
// other text may go.
bool IsStandardOutput(const std::string& path);

// Why a file could not be created at this path: its folder is missing, is no folder or may
// not be written to; empty when nothing speaks against it.
std::string WhyNoFileCanBeCreated(const std::string& path);

}  // namespace velmor8::cli
