// One WAV file of decoded frames: eight channels of 32-bit PCM at the stream's sample rate,
// in the extensible layout that more than two channels call for, little endian. The sizes in
// the header are written for an empty file first and set when the file is closed, so a file
// cut short by a crash still opens, as an empty one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "sim/stream_decoder.h"

namespace velmor8::sim {

inline constexpr std::size_t kWavHeaderBytes = 68;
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
    bool IsOpen() const { return m_file.is_open(); }
    // Appends whole frames. False when the file is not open, when the frames would grow it
    // past maxDataBytes of samples (nothing is written then), or on a write error.
    bool Append(std::span<const Frame> frames);
    // Sets the sizes in the header and closes the file; false on a write error. Closing a
    // file that is not open does nothing and succeeds.
    bool Close();

    // Bytes of samples written so far.
    std::uint64_t DataBytes() const { return m_dataBytes; }
    // The file's largest size of samples; the format's limit unless set lower.
    void SetMaxDataBytes(std::uint64_t bytes) { m_maxDataBytes = bytes; }
    std::uint64_t MaxDataBytes() const { return m_maxDataBytes; }
    const std::string& Error() const { return m_error; }

private:
    // Writes the sizes for the samples written so far and closes the file.
    bool FinishHeader();
    // Records why, and closes the file with the sizes of what was written before.
    bool Fail(const std::string& what);

    std::ofstream m_file;
    std::filesystem::path m_path;
    int m_rateHz = 0;
    std::uint64_t m_dataBytes = 0;
    std::uint64_t m_maxDataBytes = kWavMaxDataBytes;
    std::string m_error;
};

}  // namespace velmor8::sim
