// One WAV file of decoded frames: eight channels of 32-bit PCM at the stream's sample rate, in
// the extensible layout that more than two channels call for, written by libsndfile. The
// header is brought up to date after every append, so a file cut short by a crash or a full
// disk still opens with every frame that reached it. libsndfile gives eight channels the
// speaker positions of a 7.1 layout in that header; the board's channels are its own, 1 to 8
// in the file's order, whatever a player makes of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "sim/stream_decoder.h"

namespace velmor8::sim {

// What libsndfile writes before the samples: the RIFF header, the extensible format chunk,
// the frame count ("fact") and the data chunk's header.
inline constexpr std::size_t kWavHeaderBytes = 80;
inline constexpr std::size_t kWavFrameBytes = 8 * 4;
// The RIFF size field has 32 bits: the most whole frames that one file can hold.
inline constexpr std::uint64_t kWavMaxDataBytes =
    (0xFFFFFFFFull - (kWavHeaderBytes - 8)) / kWavFrameBytes * kWavFrameBytes;

// Not thread-safe; the owner guards it.
class WavCapture {
public:
    WavCapture() = default;
    ~WavCapture() { Close(); }
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    // Creates the file (replacing one of that name) with the header of an empty file. False,
    // with Error() saying why, when it cannot be written.
    bool Open(const std::filesystem::path& path, int rateHz);
    bool IsOpen() const { return m_file != nullptr; }
    // Appends whole frames. False when the file is not open, when the frames would grow it
    // past maxDataBytes of samples (nothing is written then), or on a write error, which
    // closes the file with what was written before.
    bool Append(std::span<const Frame> frames);
    // Closes the file; false on a write error. Closing a file that is not open does nothing
    // and succeeds.
    bool Close();

    // Bytes of samples written so far.
    std::uint64_t DataBytes() const { return m_dataBytes; }
    // The file's largest size of samples; the format's limit unless set lower.
    void SetMaxDataBytes(std::uint64_t bytes) { m_maxDataBytes = bytes; }
    std::uint64_t MaxDataBytes() const { return m_maxDataBytes; }
    const std::string& Error() const { return m_error; }

private:
    // Records why, and closes the file with the sizes of what was written before.
    bool Fail(const std::string& what);

    // libsndfile's handle of the open file, or null; only wav_capture.cpp knows its type.
    void* m_file = nullptr;
    std::filesystem::path m_path;
    std::uint64_t m_dataBytes = 0;
    std::uint64_t m_maxDataBytes = kWavMaxDataBytes;
    std::string m_error;
};

}  // namespace velmor8::sim
