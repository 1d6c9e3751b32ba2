#include "sim/wav_capture.h"

#include <sndfile.h>

namespace velmor8::sim {
namespace {

constexpr int kChannels = 8;
static_assert(sizeof(Frame) == kWavFrameBytes, "a frame's samples lie back to back");

SNDFILE* Handle(void* file) {
    return static_cast<SNDFILE*>(file);
}

}  // namespace

bool WavCapture::Open(const std::filesystem::path& path, int rateHz) {
    Close();
    m_path = path;
    m_dataBytes = 0;
    m_error.clear();
    SF_INFO info{};
    info.samplerate = rateHz;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_32;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        m_error = "cannot create " + path.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    m_file = file;
    return true;
}

bool WavCapture::Append(std::span<const Frame> frames) {
    if (!m_file)
        return false;
    const std::uint64_t bytes = std::uint64_t{frames.size()} * kWavFrameBytes;
    if (m_dataBytes + bytes > m_maxDataBytes)
        return false;
    if (frames.empty())
        return true;
    // Integers to 32-bit PCM: libsndfile writes every sample as it is, little endian.
    const auto count = static_cast<sf_count_t>(frames.size());
    if (sf_writef_int(Handle(m_file), frames.front().data(), count) != count)
        return Fail("cannot write " + m_path.string() + ": " + sf_strerror(Handle(m_file)));
    m_dataBytes += bytes;
    return true;
}

bool WavCapture::Close() {
    if (!m_file)
        return true;
    const int error = sf_close(Handle(m_file));
    m_file = nullptr;
    if (error != SF_ERR_NO_ERROR) {
        m_error = "cannot finish " + m_path.string() + ": " + sf_error_number(error);
        return false;
    }
    return true;
}

bool WavCapture::Fail(const std::string& what) {
    m_error = what;
    // Keep what was written before the failure readable: the header then covers it.
    sf_close(Handle(m_file));
    m_file = nullptr;
    return false;
}

}  // namespace velmor8::sim
