#include "cli/play_files.h"

#include "cli/words.h"
#include "link/clock_table.h"
#include "stream/playlist_entries.h"

namespace velmor8::cli {
namespace {

// The name's ending, in any letter case.
bool EndsIn(std::string_view path, std::string_view extension) {
    return TakeSuffix(path, extension);
}

// The message for a file that cannot play, or nothing; the file is opened here when its name
// allows. By name the tool plays what the playlist plays: WAV files, and not the two kinds of
// sound the playlist lists but never converts.
std::string Check(PlayFile& file) {
    const std::string& path = file.path;
    if (EndsIn(path, ".mp3") || EndsIn(path, ".cda"))
        return "cannot play " + path +
               ": it has not been converted to a WAV file; convert it first";
    if (!EndsIn(path, ".wav"))
        return "cannot play " + path +
               ": its name does not end in .wav; velmor8ctl plays WAV files";
    std::string whyNot;
    file.sound = stream::SoundFile::Open(path, whyNot);
    if (!file.sound)
        return "cannot play " + path + ": " + whyNot + "; give a readable WAV file";
    file.rate = file.sound->SampleRate();
    file.channels = file.sound->Channels();
    file.framesPromised = file.sound->FramesPromised();
    if (file.sound->Frames() <= 0)
        return "cannot play " + path + ": it holds no audio frames";
    if (!link::BoardClocksRate(file.rate))
        return stream::UnclockedRateText(path, file.rate);
    return {};
}

}  // namespace

std::vector<PlayFile> OpenPlayFiles(std::span<const std::string> paths, Console& console) {
    std::vector<PlayFile> files;
    for (const std::string& path : paths) {
        PlayFile& file = files.emplace_back();
        file.path = path;
        file.whyNot = Check(file);
        if (!file.whyNot.empty()) {
            file.sound.reset();
            console.Tell(file.whyNot);
        }
    }
    return files;
}

}  // namespace velmor8::cli
