#include "stream/sound_file.h"

#include <sndfile.h>

#include <cmath>
#include <limits>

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

}  // namespace

SoundFile::SoundFile(sf_private_tag* handle, int sampleRate, int channels, std::int64_t frames,
                     bool floatingPoint)
    : m_handle(handle),
      m_sampleRate(sampleRate),
      m_channels(channels),
      m_frames(frames),
      m_floatingPoint(floatingPoint) {}

std::unique_ptr<SoundFile> SoundFile::Open(const std::string& path) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<SoundFile>(new SoundFile(handle, info.samplerate, info.channels,
                                                    info.frames, IsFloatingPoint(info.format)));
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
