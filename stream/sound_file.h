// An audio file open for reading through libsndfile. Whatever the file holds (16-, 24- or
// 32-bit PCM, float), samples come out as 32-bit full-scale integers: PCM as libsndfile
// widens it, floating point as x * 2^31, clipped. (libsndfile's own integer reading of a
// float file gives 0 and +-1 for everything inside full scale, or, with its scaling switch,
// turns the quietest file up to full scale; neither is what the file holds.)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace velmor8::stream {

class SoundFile {
public:
    // Nothing when libsndfile cannot open the path as audio.
    static std::unique_ptr<SoundFile> Open(const std::string& path);
    // The same, with why not for the user: the system's reason ("No such file or directory"),
    // the kind of path ("it is a directory") or libsndfile's. The path is opened once, so a
    // FIFO is read as the stream it is.
    static std::unique_ptr<SoundFile> Open(const std::string& path, std::string& whyNot);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }
    // The frames there are to read. From a regular file that was cut short, libsndfile gives
    // only those that arrived; from a FIFO it takes the header's word.
    std::int64_t Frames() const { return m_frames; }
    // The frames a WAV file's header says its data holds, whatever arrived; nothing for other
    // formats and for a header that leaves the length open.
    std::optional<std::int64_t> FramesPromised() const { return m_framesPromised; }

    // Reads the next samples, channel after channel and frame after frame, into the start of
    // out; returns how many it read, 0 at the end of the file.
    std::size_t Read(std::span<std::int32_t> out);

private:
    SoundFile(sf_private_tag* handle, int sampleRate, int channels, std::int64_t frames,
              bool floatingPoint);

    sf_private_tag* m_handle;
    int m_sampleRate;
    int m_channels;
    std::int64_t m_frames;
    std::optional<std::int64_t> m_framesPromised;
    bool m_floatingPoint;
    // Where floating-point samples land before they are converted; grown once, on the first
    // read, to the size reads use.
    std::vector<double> m_floats;
};

}  // namespace velmor8::stream
