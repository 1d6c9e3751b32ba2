#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

namespace velmor8::platform {
namespace {

// Names tried before giving up on finding a free one, which only a folder full of our own
// leftovers (or someone racing us on purpose) could exhaust.
constexpr int kNameAttempts = 64;
// A temporary of ours this old is no write under way (one takes milliseconds) but what a
// killed one left.
constexpr auto kLeftoverAge = std::chrono::minutes(1);
constexpr std::size_t kRandomDigits = 8;
constexpr const char* kTemporarySuffix = ".new";

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// A name beside the file that nobody is likely to have taken: the file's own, hidden, with a
// random part, so that a leftover of a killed write never stands in the way of the next.
std::string TemporaryName(const std::string& fileName) {
    static thread_local std::mt19937 random{std::random_device{}()};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    return "." + fileName + "." + digits + kTemporarySuffix;
}

bool IsTemporaryName(const std::string& name, const std::string& fileName) {
    const std::string prefix = "." + fileName + ".";
    const std::string_view suffix = kTemporarySuffix;
    if (name.size() != prefix.size() + kRandomDigits + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return false;
    const std::string_view digits(name.data() + prefix.size(), kRandomDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Takes away what writes killed between naming their temporary and renaming it left: whole
// copies under names of ours, old enough that no write is still under way with them.
void RemoveLeftovers(int folder, const std::string& fileName) {
    const int listing = dup(folder);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return;
    }
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (!IsTemporaryName(name, fileName) ||
            fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        const auto modified = std::chrono::system_clock::from_time_t(status.st_mtime);
        if (now - modified > kLeftoverAge)
            unlinkat(folder, name.c_str(), 0);
    }
    closedir(entries);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary file, open for writing; its name in the folder, or empty while it has none.
struct Temporary {
    Descriptor fd;
    std::string name;
};

std::optional<Temporary> CreateUnnamed(int folder) {
    Descriptor fd(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd.Valid())
        return std::nullopt;
    return Temporary{std::move(fd), {}};
}

// O_EXCL with O_CREAT fails on any name that exists, a symbolic link included, so nothing
// planted is opened; O_NOFOLLOW says the same once more.
std::optional<Temporary> CreateNamed(int folder, const std::string& fileName, int& error) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(fileName);
        Descriptor fd(openat(folder, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Valid())
            return Temporary{std::move(fd), std::move(name)};
        error = errno;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Gives an unnamed temporary a name of its own in the folder. Linking by descriptor needs a
// privilege; linking its /proc entry does not. False where that is not possible.
bool Name(int folder, Temporary& temporary, const std::string& fileName) {
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd.Get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName(fileName);
        if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.name = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The whole write through one temporary. Nothing when unnamed temporaries cannot be used
// here, which the caller answers with a named one; otherwise an empty string or the reason.
std::optional<std::string> WriteThrough(int folder, const std::string& fileName,
                                        std::span<const std::uint8_t> bytes,
                                        std::optional<mode_t> keptMode, bool unnamed) {
    int error = 0;
    std::optional<Temporary> temporary =
        unnamed ? CreateUnnamed(folder) : CreateNamed(folder, fileName, error);
    if (!temporary) {
        if (unnamed)
            return std::nullopt;
        return "no file can be created in its folder: " + ErrorText(error);
    }
    // Whatever fails from here on takes the temporary's name away again.
    const auto fail = [&](const std::string& what) {
        const int cause = errno;
        if (!temporary->name.empty())
            unlinkat(folder, temporary->name.c_str(), 0);
        return what + ": " + ErrorText(cause);
    };
    if (!WriteAll(temporary->fd.Get(), bytes))
        return fail("it cannot be written");
    if (keptMode && fchmod(temporary->fd.Get(), *keptMode) != 0)
        return fail("its permissions cannot be kept");
    if (fsync(temporary->fd.Get()) != 0)
        return fail("it cannot be written to disk");
    if (unnamed && !Name(folder, *temporary, fileName))
        return std::nullopt;
    if (renameat(folder, temporary->name.c_str(), folder, fileName.c_str()) != 0)
        return fail("it cannot be replaced");
    // The rename itself reaches the disk with the folder.
    fsync(folder);
    RemoveLeftovers(folder, fileName);
    return std::string{};
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileRead result;
    struct stat status {};
    if (stat(file.c_str(), &status) != 0)
        return result;
    // Opening a FIFO for reading would wait for a writer: look first, open without waiting,
    // and look again at what was opened, in case something else was put there meanwhile.
    if (!S_ISREG(status.st_mode)) {
        result.outcome = FileRead::Outcome::NotRegular;
        return result;
    }
    const Descriptor fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return result;
    if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        result.outcome = FileRead::Outcome::NotRegular;
        return result;
    }
    result.bytes.resize(maxBytes);
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = read(fd.Get(), result.bytes.data() + done, maxBytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.bytes.clear();
            result.outcome = FileRead::Outcome::CannotRead;
            return result;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    result.outcome = FileRead::Outcome::Read;
    return result;
}

std::string ReplaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                        TemporaryFile temporary) {
    const std::string fileName = file.filename().string();
    if (fileName.empty() || fileName == "." || fileName == "..")
        return "it names a folder, not a file";
    const std::filesystem::path folderPath = file.has_parent_path() ? file.parent_path() : ".";
    const Descriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        return "its folder cannot be opened: " + ErrorText(errno);

    std::optional<mode_t> keptMode;
    struct stat status {};
    if (fstatat(folder.Get(), fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode))
            return "it is a symbolic link";
        if (!S_ISREG(status.st_mode))
            return "it is not a regular file";
        keptMode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return "it cannot be looked at: " + ErrorText(errno);
    }

    if (temporary == TemporaryFile::UnnamedWherePossible) {
        if (auto written = WriteThrough(folder.Get(), fileName, bytes, keptMode, true))
            return *written;
    }
    return *WriteThrough(folder.Get(), fileName, bytes, keptMode, false);
}

}  // namespace velmor8::platform
