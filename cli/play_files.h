// The files of a play command, each opened once and checked before the board is touched: its
// name, that it opens as audio, that it has frames and that the board clocks its rate. The
// opened file is the one that plays, so a FIFO is read once and what is reported of a file
// comes from what was read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/console.h"
#include "stream/sound_file.h"

namespace velmor8::cli {

struct PlayFile {
    std::string path;
    std::unique_ptr<stream::SoundFile> sound;  // until it plays; null for a file that cannot
    std::string whyNot;                        // for one that cannot play: the reason
    int rate = 0;
    int channels = 0;
    std::optional<std::int64_t> framesPromised;  // as the header has it
    bool played = false;                         // to its last frame
    std::int64_t framesPlayed = 0;
};

// Opens and checks each path in order, telling the user of each one that cannot play.
std::vector<PlayFile> OpenPlayFiles(std::span<const std::string> paths, Console& console);

}  // namespace velmor8::cli
