/*
 * Writes frames to a WAV file whose header is first written with a data size of zero and gets its
 * real sizes at the end. Open writes the header, Append adds samples and counts them in
 * m_dataBytes, and FinishHeader turns that count into the two size fields before it closes the
 * file. Close and Fail both end through FinishHeader, so a file is given its sizes after an error
 * too, as far as the disk allows.
 */
#include "sim/wav_capture.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace velmor8::sim {
namespace {

constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint16_t kChannels = 8;
constexpr std::uint16_t kBitsPerSample = 32;
// The sub-format that says "integer PCM".
constexpr std::array<std::uint8_t, 16> kPcmSubFormat{
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::size_t kRiffSizeOffset = 4;
// The data size is the header's last field, at offset 64. FinishHeader depends on this, so nothing
// may follow it in Header.
constexpr std::size_t kDataSizeOffset = kWavHeaderBytes - 4;

void Put16(std::vector<char>& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::vector<char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutTag(std::vector<char>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<char> Header(int rateHz, std::uint32_t dataBytes) {
    std::vector<char> out;
    out.reserve(kWavHeaderBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 60 bytes of remaining header plus the
    // samples.
    Put32(out, static_cast<std::uint32_t>(kWavHeaderBytes - 8) + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // 16 bytes of basic format, 2 for the extension's length and the 22 bytes of the extension.
    Put32(out, 40);
    Put16(out, kFormatExtensible);
    Put16(out, kChannels);
    Put32(out, static_cast<std::uint32_t>(rateHz));
    // Bytes per second: 48000 Hz times 32 bytes per frame is 1536000.
    Put32(out, static_cast<std::uint32_t>(rateHz) * kWavFrameBytes);
    Put16(out, static_cast<std::uint16_t>(kWavFrameBytes));
    Put16(out, kBitsPerSample);
    Put16(out, 22);              // bytes of extension that follow
    Put16(out, kBitsPerSample);  // valid bits
    Put32(out, 0);               // no speaker positions: the board's channels are its own
    out.insert(out.end(), kPcmSubFormat.begin(), kPcmSubFormat.end());
    PutTag(out, "data");
    Put32(out, dataBytes);
    return out;
}

std::string Reason() {
    return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

}  // namespace

bool WavCapture::Open(const std::filesystem::path& path, int rateHz) {
    // Must come before the members change, because finishing the previous file still needs its
    // rate and byte count.
    Close();
    m_path = path;
    m_rateHz = rateHz;
    m_dataBytes = 0;
    m_error.clear();
    // A stale errno from some earlier call would otherwise end up in the message that Reason
    // builds.
    errno = 0;
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (!m_file.is_open())
        return Fail("cannot create " + path.string() + Reason());
    const std::vector<char> header = Header(rateHz, 0);
    m_file.write(header.data(), static_cast<std::streamsize>(header.size()));
    if (!m_file)
        return Fail("cannot write " + path.string() + Reason());
    return true;
}

bool WavCapture::Append(std::span<const Frame> frames) {
    if (!m_file.is_open())
        return false;
    const std::uint64_t bytes = std::uint64_t{frames.size()} * kWavFrameBytes;
    // Refusing here leaves the file open, the count unchanged and Error() as it was, so the caller
    // can tell a full file from a failed write by IsOpen().
    if (m_dataBytes + bytes > m_maxDataBytes)
        return false;
    std::vector<char> out;
    out.reserve(bytes);
    for (const Frame& frame : frames) {
        for (const std::int32_t sample : frame)
            Put32(out, static_cast<std::uint32_t>(sample));
    }
    errno = 0;
    m_file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!m_file)
        return Fail("cannot write " + m_path.string() + Reason());
    // Counted only after the write succeeded, so a failed block is not included in the sizes that
    // Fail puts in the header.
    m_dataBytes += bytes;
    return true;
}

bool WavCapture::Close() {
    if (!m_file.is_open())
        return true;
    errno = 0;
    // FinishHeader has closed the file even when it returns false, so Fail then only records the
    // message.
    if (!FinishHeader())
        return Fail("cannot finish " + m_path.string() + Reason());
    return true;
}

bool WavCapture::FinishHeader() {
    const std::vector<char> header = Header(m_rateHz, static_cast<std::uint32_t>(m_dataBytes));
    // Only the two size fields are overwritten in place; the samples behind the header are not
    // touched.
    m_file.seekp(static_cast<std::streamoff>(kRiffSizeOffset));
    m_file.write(header.data() + kRiffSizeOffset, 4);
    m_file.seekp(static_cast<std::streamoff>(kDataSizeOffset));
    m_file.write(header.data() + kDataSizeOffset, 4);
    m_file.close();
    return !m_file.fail();
}

bool WavCapture::Fail(const std::string& what) {
    m_error = what;
    // The fail state has to be cleared first, since a failed stream ignores seeks and writes. The
    // result of FinishHeader is not used: an error is being reported already.
    if (m_file.is_open()) {
        // Keep what was written before the failure readable: the sizes then cover it.
        m_file.clear();
        FinishHeader();
    }
    return false;
}

}  // namespace velmor8::sim
