// WAV files that the playlist tests make for themselves with libsndfile, in a folder of their
// own that goes away with the test, and the 32-bit samples the program must read from them.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmor8::testing {

enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float };

// Sample c of frame f: never 0, different on every channel, using the whole range the
// format holds and nothing below it, so that a lost, swapped or truncated bit shows.
inline std::int32_t TestSample(SampleFormat format, std::int64_t frame, int channel) {
    const auto mixed = static_cast<std::uint32_t>(frame * 2654435761LL + channel * 40503 + 1);
    switch (format) {
        case SampleFormat::Pcm16:
        case SampleFormat::Float:  // k / 2^15 is exact in a float
            return static_cast<std::int32_t>((mixed | 1u) << 16);
        case SampleFormat::Pcm24:
            return static_cast<std::int32_t>((mixed | 1u) << 8);
        case SampleFormat::Pcm32:
            return static_cast<std::int32_t>(mixed | 1u);
    }
    return 0;
}

class TestFolder {
public:
    TestFolder()
        : m_path(
              std::filesystem::temp_directory_path() /
              ("velmor8-playlist-" + std::to_string(::getpid()) + "-" + std::to_string(s_next++))) {
        std::filesystem::create_directories(m_path);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // A WAV file of TestSample frames; its path.
    std::string Wav(const std::string& name, SampleFormat format, int rate, int channels,
                    std::int64_t frames) const {
        static constexpr int kSubtypes[] = {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32,
                                            SF_FORMAT_FLOAT};
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | kSubtypes[static_cast<int>(format)];
        const std::string path = File(name);
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // libsndfile's cost is per call: a few thousand frames at a time, not one.
        constexpr std::int64_t kChunkFrames = 4096;
        const auto width = static_cast<std::size_t>(channels);
        std::vector<std::int32_t> samples(static_cast<std::size_t>(kChunkFrames) * width);
        std::vector<double> floats(samples.size());
        for (std::int64_t first = 0; first < frames; first += kChunkFrames) {
            const std::int64_t count = std::min(kChunkFrames, frames - first);
            for (std::int64_t f = 0; f < count; ++f) {
                for (int c = 0; c < channels; ++c) {
                    samples[static_cast<std::size_t>(f) * width + static_cast<std::size_t>(c)] =
                        TestSample(format, first + f, c);
                }
            }
            if (format == SampleFormat::Float) {
                for (std::size_t i = 0; i < samples.size(); ++i)
                    floats[i] = samples[i] / 2147483648.0;
                sf_writef_double(file, floats.data(), count);
            } else {
                sf_writef_int(file, samples.data(), count);
            }
        }
        sf_close(file);
        return path;
    }

    // A file holding exactly these bytes.
    std::string Bytes(const std::string& name, const std::string& bytes) const {
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    static inline int s_next = 0;
    std::filesystem::path m_path;
};

}  // namespace velmor8::testing
