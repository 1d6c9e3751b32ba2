// A file of any content read as the playlist reads a track: opened as the audio file it claims
// to be, then turned block after block into the stream's bytes by the playlist's feeder, at the
// rate the file claims, until the feeder says the track has ended. Files of an odd length are
// read with "Force 2 Channel" on. (fuzz/playlist_fuzz.cpp plays the same files through the
// whole playlist, which is slower: every stream first lets the board settle.)
#include <vector>

#include "fuzz/fuzz_support.h"
#include "stream/playlist_feeder.h"
#include "stream/stream_format.h"

using namespace velmor8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInputFile("track.wav", {data, size}).string();
    std::unique_ptr<stream::SoundFile> track = stream::SoundFile::Open(path);
    if (!track || track->Frames() <= 0)
        return 0;  // the playlist tells the user it cannot open the file
    fuzz::Expect(track->Channels() >= 1, "an opened file has a channel at least");
    const int rate = track->SampleRate();
    // A block holds this many frames, and the last block may be padded.
    const std::int64_t mostBlocks =
        track->Frames() / static_cast<std::int64_t>(stream::FramesPerBlock(rate)) + 2;

    stream::StreamState state;
    state.StreamSampleRate.Store(rate);
    const stream::SharedValue running{1};
    const stream::SharedValue paused{0};
    const stream::SharedValue forceTwoChannel{static_cast<std::int32_t>(size % 2)};
    bool ended = false;
    stream::PlaylistFeeder feeder(state, {running, paused, forceTwoChannel}, std::move(track),
                                  [&] { ended = true; });

    std::vector<std::uint8_t> block(stream::kStreamBlockBytes);
    std::int64_t blocks = 0;
    stream::StreamFeeder::Fill fill = stream::StreamFeeder::Fill::More;
    while (fill == stream::StreamFeeder::Fill::More) {
        fill = feeder.FillBlock(stream::StreamBlock(block));
        ++blocks;
        fuzz::Expect(blocks <= mostBlocks, "a track ends once its frames are read");
    }
    fuzz::Expect(fill == stream::StreamFeeder::Fill::Last, "a running track ends by itself");
    feeder.Finish();
    fuzz::Expect(ended, "the playlist hears of a track that played to its end");
    return 0;
}
