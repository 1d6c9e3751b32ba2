// What the emulated board heard on its stream endpoint: the bytes that played, decoded back
// into frames, with what tests and the demo window look at (counts, the last frame, level
// meters), an optional recording in memory and an optional capture to WAV files.
//
// Capture rule: after CaptureTo(dir), each stream goes to a file of its own,
// dir/stream-001.wav, stream-002.wav and so on (a number whose file exists already is
// skipped, so nothing earlier is overwritten). A stream is what plays between two
// programmings of the clock: the program programs it before every track and tone, and a
// rate change within a tone starts a new file at the new rate. The file is created with the
// stream's first decoded frame, so a programming that no audio follows leaves no file. A file
// that reaches the largest size a WAV file can hold is closed and the stream goes on in the
// next number.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/stream_decoder.h"
#include "sim/wav_capture.h"

namespace velmor8::sim {

struct HeardSummary {
    DecoderCounts decoder;
    // The rate of the stream heard last; 0 before the first.
    int rateHz = 0;
    std::optional<Frame> lastFrame;
    // Why capturing stopped; empty while it works or is off.
    std::string captureError;
};

// Per channel, the largest sample magnitude; 2^31 for the most negative sample.
using PeakLevels = std::array<std::uint32_t, 8>;

// The sink's drain thread writes it through BeginStream, Hear and Reset; tests, the demo
// window and its capture settings read and set the rest from their own threads. One mutex
// guards all of it.
class HeardAudio {
public:
    // The board powered up: everything heard and counted is forgotten and a capture file is
    // closed; whether recording and capture are on stays as set.
    void Reset();
    // The clock was programmed and this is the first transfer played since: a new stream.
    void BeginStream(int rateHz);
    // Bytes that have just played, in order.
    void Hear(std::span<const std::uint8_t> bytes);

    HeardSummary Summary() const;
    // The peaks since the last call; reading them starts the next measurement.
    PeakLevels TakePeakLevels();

    // Keeps the frames decoded from now on in memory, at most maxFrames of them; frames
    // recorded before are dropped. 0 stops recording.
    void Record(std::size_t maxFrames);
    std::vector<Frame> RecordedFrames() const;

    // Writes each stream from the next decoded frame on as a file in this directory, which is
    // created if missing, numbering from 001 (see above). False, with captureError saying why,
    // when the directory cannot be used. maxFileBytes (of samples) splits long streams; it
    // defaults to the format's limit.
    bool CaptureTo(const std::filesystem::path& directory,
                   std::uint64_t maxFileBytes = kWavMaxDataBytes);
    // Finishes the open file; later streams are not written.
    void StopCapture();
    // The files written since CaptureTo, in order.
    std::vector<std::filesystem::path> CaptureFiles() const;

private:
    // m_mutex is held by all of these.
    void Capture(std::span<const Frame> frames);
    bool OpenNextCaptureFile();
    void CloseCaptureFile();
    void FailCapture(const std::string& why);

    mutable std::mutex m_mutex;
    StreamDecoder m_decoder;
    int m_rateHz = 0;
    std::optional<Frame> m_lastFrame;
    PeakLevels m_peaks{};
    // Reused for every Hear, so that steady streaming allocates nothing.
    std::vector<Frame> m_decoded;

    std::size_t m_recordLimit = 0;
    std::vector<Frame> m_recorded;

    bool m_capturing = false;
    std::filesystem::path m_captureDirectory;
    std::uint64_t m_maxFileBytes = kWavMaxDataBytes;
    unsigned m_nextFileNumber = 1;
    WavCapture m_capture;
    std::vector<std::filesystem::path> m_captureFiles;
    std::string m_captureError;
};

}  // namespace velmor8::sim
