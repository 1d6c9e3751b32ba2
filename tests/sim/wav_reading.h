// Reads a WAV file back with libsndfile, the library the program plays files with: what the
// captures hold as a player sees it.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <vector>

#include "sim/stream_decoder.h"

namespace velmor8::sim::testing {

struct WavContents {
    bool opened = false;
    int rateHz = 0;
    int channels = 0;
    int format = 0;
    std::vector<Frame> frames;
};

inline WavContents ReadWav(const std::filesystem::path& path) {
    WavContents contents;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return contents;
    contents.opened = true;
    contents.rateHz = info.samplerate;
    contents.channels = info.channels;
    contents.format = info.format;
    if (info.channels == 8 && info.frames > 0) {
        contents.frames.resize(static_cast<std::size_t>(info.frames));
        const sf_count_t read = sf_readf_int(file, contents.frames.data()->data(), info.frames);
        contents.frames.resize(static_cast<std::size_t>(read));
    }
    sf_close(file);
    return contents;
}

}  // namespace velmor8::sim::testing
