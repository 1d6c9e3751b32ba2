#include "stream/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/file_kind.h"

namespace velmor8::stream {
namespace {

constexpr double kFullScale = 2147483648.0;

bool IsFloatingPoint(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

std::int32_t FullScaleInteger(double sample) {
    if (std::isnan(sample))
        return 0;
    const double scaled = std::nearbyint(sample * kFullScale);
    if (scaled <= -kFullScale)
        return std::numeric_limits<std::int32_t>::min();
    if (scaled >= kFullScale)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled);
}

// The bytes one sample takes in a WAV file's data, for the encodings that store each sample
// whole; 0 for the compressed ones, whose length in frames the data's size does not tell.
int BytesPerStoredSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

// The length the "data" chunk's header gives, in frames. Writers that stream a file out
// before they know its length put 0 or the largest size there; those promise nothing.
std::optional<std::int64_t> PromisedFrames(SNDFILE* handle, const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int sampleBytes = BytesPerStoredSample(info.format);
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || sampleBytes == 0 ||
        info.channels <= 0)
        return std::nullopt;
    SF_CHUNK_INFO wanted{};
    std::strcpy(wanted.id, "data");
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(handle, &wanted);
    SF_CHUNK_INFO found{};
    if (chunk == nullptr || sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR ||
        found.datalen == 0 || found.datalen == std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(found.datalen) / (sampleBytes * info.channels);
}

}  // namespace

SoundFile::SoundFile(sf_private_tag* handle, int sampleRate, int channels, std::int64_t frames,
                     bool floatingPoint)
    : m_handle(handle),
      m_sampleRate(sampleRate),
      m_channels(channels),
      m_frames(frames),
      m_floatingPoint(floatingPoint) {}

std::unique_ptr<SoundFile> SoundFile::Open(const std::string& path) {
    std::string whyNot;
    return Open(path, whyNot);
}

std::unique_ptr<SoundFile> SoundFile::Open(const std::string& path, std::string& whyNot) {
    const platform::PathKind kind = platform::KindOfPath(path);
    if (kind.kind == platform::FileKind::Missing) {
        whyNot = platform::SystemErrorText(kind.error);
        return nullptr;
    }
    whyNot = platform::UnusableKindText(kind.kind);
    if (!whyNot.empty())
        return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        whyNot = platform::SystemErrorText(errno);
        return nullptr;
    }
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
        whyNot = "the file is empty";
        close(fd);
        return nullptr;
    }
    // libsndfile owns the descriptor from here on, and closes it even when it fails.
    SF_INFO info{};
    SNDFILE* handle = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (handle == nullptr) {
        whyNot = std::string("libsndfile: ") + sf_strerror(nullptr);
        if (whyNot.ends_with('.'))
            whyNot.pop_back();
        return nullptr;
    }
    auto file = std::unique_ptr<SoundFile>(new SoundFile(
        handle, info.samplerate, info.channels, info.frames, IsFloatingPoint(info.format)));
    file->m_framesPromised = PromisedFrames(handle, info);
    return file;
}

SoundFile::~SoundFile() {
    sf_close(m_handle);
}

std::size_t SoundFile::Read(std::span<std::int32_t> out) {
    const auto wanted = static_cast<sf_count_t>(out.size());
    if (!m_floatingPoint) {
        const sf_count_t read = sf_read_int(m_handle, out.data(), wanted);
        return read > 0 ? static_cast<std::size_t>(read) : 0;
    }
    if (m_floats.size() < out.size())
        m_floats.resize(out.size());
    const sf_count_t read = sf_read_double(m_handle, m_floats.data(), wanted);
    const std::size_t count = read > 0 ? static_cast<std::size_t>(read) : 0;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = FullScaleInteger(m_floats[i]);
    return count;
}

}  // namespace velmor8::stream
