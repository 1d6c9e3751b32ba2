#include "sim/heard_audio.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

namespace velmor8::sim {
namespace {

std::uint32_t Magnitude(std::int32_t sample) {
    const auto bits = static_cast<std::uint32_t>(sample);
    return sample < 0 ? 0u - bits : bits;
}

std::filesystem::path CaptureFileName(unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "stream-%03u.wav", number);
    return name;
}

}  // namespace

void HeardAudio::Reset() {
    std::lock_guard lock(m_mutex);
    m_decoder = StreamDecoder{};
    m_rateHz = 0;
    m_lastFrame.reset();
    m_peaks.fill(0);
    m_recorded.clear();
    CloseCaptureFile();
}

void HeardAudio::BeginStream(int rateHz) {
    std::lock_guard lock(m_mutex);
    m_decoder.Restart(BytesPerBitPeriod(rateHz));
    m_rateHz = rateHz;
    CloseCaptureFile();
}

void HeardAudio::Hear(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_decoded.clear();
    m_decoder.Decode(bytes, m_decoded);
    if (m_decoded.empty())
        return;
    for (const Frame& frame : m_decoded) {
        for (std::size_t channel = 0; channel < frame.size(); ++channel)
            m_peaks[channel] = std::max(m_peaks[channel], Magnitude(frame[channel]));
    }
    m_lastFrame = m_decoded.back();
    if (m_recorded.size() < m_recordLimit) {
        const std::size_t room = m_recordLimit - m_recorded.size();
        const auto kept = static_cast<std::ptrdiff_t>(std::min(room, m_decoded.size()));
        m_recorded.insert(m_recorded.end(), m_decoded.begin(), m_decoded.begin() + kept);
    }
    Capture(m_decoded);
}

HeardSummary HeardAudio::Summary() const {
    std::lock_guard lock(m_mutex);
    return {m_decoder.Counts(), m_rateHz, m_lastFrame, m_captureError};
}

PeakLevels HeardAudio::TakePeakLevels() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_peaks, PeakLevels{});
}

void HeardAudio::Record(std::size_t maxFrames) {
    std::lock_guard lock(m_mutex);
    m_recordLimit = maxFrames;
    m_recorded.clear();
}

std::vector<Frame> HeardAudio::RecordedFrames() const {
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

bool HeardAudio::CaptureTo(const std::filesystem::path& directory, std::uint64_t maxFileBytes) {
    std::lock_guard lock(m_mutex);
    CloseCaptureFile();
    m_capturing = false;
    m_captureFiles.clear();
    m_captureError.clear();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory, error)) {
        m_captureError = "cannot write captures into " + directory.string() +
                         (error ? ": " + error.message() : std::string());
        return false;
    }
    m_captureDirectory = directory;
    // Whole frames, at least one, so that every new file has room for the next frame.
    const std::uint64_t limit = std::min(maxFileBytes, kWavMaxDataBytes) / kWavFrameBytes;
    m_maxFileBytes = std::max<std::uint64_t>(limit, 1) * kWavFrameBytes;
    m_nextFileNumber = 1;
    m_capturing = true;
    return true;
}

void HeardAudio::StopCapture() {
    std::lock_guard lock(m_mutex);
    CloseCaptureFile();
    m_capturing = false;
}

std::vector<std::filesystem::path> HeardAudio::CaptureFiles() const {
    std::lock_guard lock(m_mutex);
    return m_captureFiles;
}

void HeardAudio::Capture(std::span<const Frame> frames) {
    while (m_capturing && !frames.empty()) {
        if (!m_capture.IsOpen() && !OpenNextCaptureFile())
            return;
        const std::uint64_t room =
            (m_capture.MaxDataBytes() - m_capture.DataBytes()) / kWavFrameBytes;
        if (room == 0) {
            CloseCaptureFile();
            continue;
        }
        const auto part =
            frames.first(static_cast<std::size_t>(std::min<std::uint64_t>(room, frames.size())));
        if (!m_capture.Append(part)) {
            FailCapture(m_capture.Error());
            return;
        }
        frames = frames.subspan(part.size());
    }
}

bool HeardAudio::OpenNextCaptureFile() {
    std::filesystem::path path;
    std::error_code error;
    do {
        path = m_captureDirectory / CaptureFileName(m_nextFileNumber++);
    } while (std::filesystem::exists(path, error));
    m_capture.SetMaxDataBytes(m_maxFileBytes);
    if (!m_capture.Open(path, m_rateHz)) {
        FailCapture(m_capture.Error());
        return false;
    }
    m_captureFiles.push_back(path);
    return true;
}

void HeardAudio::CloseCaptureFile() {
    if (!m_capture.Close())
        FailCapture(m_capture.Error());
}

void HeardAudio::FailCapture(const std::string& why) {
    m_captureError = why;
    m_capturing = false;
}

}  // namespace velmor8::sim
