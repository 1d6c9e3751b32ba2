// The playlist's source for a stream: the open track put frame by frame into the stream byte
// format, with the pause and "Force 2 Channel" switches looked at once per frame. The file is
// read a few thousand samples at a time, because libsndfile's cost is per call far more than
// per sample: one call per frame took over a third of a core for a 192 kHz track. The block
// that the file ends in is completed with silence, and it is the stream's last.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "stream/sound_file.h"
#include "stream/stream_feeder.h"
#include "stream/stream_state.h"

namespace velmor8::stream {

// Spreads a frame read from a file with this many channels over the eight samples: mono on
// all eight; stereo, or any file while forceTwoChannel is set, left on the even samples and
// right on the odd; three to eight channels as read.
void SpreadChannels(Frame& frame, int channels, bool forceTwoChannel);

// The switches the user-interface thread changes while the feeder runs; each is read once
// per frame.
struct PlaylistSwitches {
    const SharedValue& running;          // PlaylistRunning
    const SharedValue& paused;           // StreamPaused
    const SharedValue& forceTwoChannel;  // ForceTwoChannel
};

class PlaylistFeeder final : public StreamFeeder {
public:
    // trackEnded runs on the feeder thread, after the sender has ended, when the file ran out
    // (not after a stop).
    PlaylistFeeder(const StreamState& state, PlaylistSwitches switches,
                   std::unique_ptr<SoundFile> track, std::function<void()> trackEnded);

    Fill FillBlock(StreamBlock block) override;
    // Closes the track and tells the playlist when it ended by itself.
    void Finish() override;

    // The frames taken from the file so far (paused frames are none of them), as of the last
    // block filled.
    std::int64_t FramesRead() const { return m_framesPublished.load(std::memory_order_acquire); }

private:
    // Reads the next frame into m_frame as the switches say; false at the end of the file.
    bool NextFrame();
    // Whether the file has samples left, reading the next ones when none are buffered.
    bool SamplesLeft();

    const StreamState& m_state;
    PlaylistSwitches m_switches;
    std::unique_ptr<SoundFile> m_track;
    std::function<void()> m_trackEnded;
    // Sized by the file's channel count, so a file with more than eight channels is taken a
    // whole frame at a time; only its first eight reach the board. A frame the file ends
    // inside leaves the rest as the frame before had it.
    std::vector<std::int32_t> m_fileFrame;
    // Samples read from the file and not yet taken, from m_readPosition up to m_readCount;
    // paused frames take none of them.
    std::vector<std::int32_t> m_readBuffer;
    std::size_t m_readCount = 0;
    std::size_t m_readPosition = 0;
    Frame m_frame{};
    bool m_ended = false;
    // Counted on the feeder thread; published once a block for the playlist's thread, which
    // reads it after the track's end.
    std::int64_t m_framesRead = 0;
    std::atomic<std::int64_t> m_framesPublished{0};
};

}  // namespace velmor8::stream
