// A small file read and written whole, as the settings file is. Reading takes only a regular
// file and never blocks on what stands in its place (a FIFO, a device). Writing replaces the
// file in one step: the new content goes into a temporary file of our own beside it, created
// so that nothing planted there (a symbolic link, a file of the same name) is ever opened or
// followed, and is renamed over the file only once it is complete and on disk. A failed write
// leaves no temporary behind. A killed one leaves none where the system can make the temporary
// without a name (Linux, on most file systems) unless it dies between naming it and renaming
// it, and elsewhere one under a name of its own: no later write trips over it, and a later
// write takes it away once it is a minute old.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmor8::platform {

struct FileRead {
    enum class Outcome {
        Read,        // bytes holds the file's first bytes, up to the limit asked for
        CannotOpen,  // missing, or no permission
        NotRegular,  // a directory, a FIFO, a device or a socket: never read
        CannotRead,
    };
    Outcome outcome = Outcome::CannotOpen;
    std::vector<std::uint8_t> bytes;
};

// At most maxBytes from the start of the file; a symbolic link is followed to what it names.
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// How the temporary file is made: without a name until it is complete where the file system
// allows it, else under a unique name from the start. Named is there to test the path that
// file systems without unnamed temporaries (some network and FAT file systems) take.
enum class TemporaryFile { UnnamedWherePossible, Named };

// Replaces the file with these bytes, or creates it. The file must be a regular file or not
// exist; this never follows a symbolic link at the file's own name (resolve one first) and
// never replaces anything but a regular file. A replaced file keeps its permission bits; a new
// one gets those that the process's umask leaves. An empty string on success, else why not,
// for the user.
std::string ReplaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                        TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);

}  // namespace velmor8::platform
