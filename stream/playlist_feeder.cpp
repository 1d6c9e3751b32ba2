#include "stream/playlist_feeder.h"

#include <algorithm>

namespace velmor8::stream {
namespace {

// About what one read from the file brings, rounded down to whole frames: a few hundred to a
// few thousand frames, one at the least, whatever the channel count.
constexpr std::size_t kSamplesPerRead = 4096;

}  // namespace

void SpreadChannels(Frame& frame, int channels, bool forceTwoChannel) {
    if (channels == 1) {
        std::fill(frame.begin() + 1, frame.end(), frame[0]);
    } else if (channels == 2 || forceTwoChannel) {
        for (std::size_t i = 2; i < frame.size(); ++i)
            frame[i] = frame[i % 2];
    }
}

PlaylistFeeder::PlaylistFeeder(const StreamState& state, PlaylistSwitches switches,
                               std::unique_ptr<SoundFile> track, std::function<void()> trackEnded)
    : m_state(state),
      m_switches(switches),
      m_track(std::move(track)),
      m_trackEnded(std::move(trackEnded)),
      m_fileFrame(static_cast<std::size_t>(std::max(m_track->Channels(), 1))),
      m_readBuffer(std::max<std::size_t>(1, kSamplesPerRead / m_fileFrame.size()) *
                   m_fileFrame.size()) {}

bool PlaylistFeeder::SamplesLeft() {
    if (m_readPosition == m_readCount) {
        m_readCount = m_track->Read(m_readBuffer);
        m_readPosition = 0;
    }
    return m_readPosition < m_readCount;
}

bool PlaylistFeeder::NextFrame() {
    if (m_switches.paused.IsSet()) {
        m_frame.fill(0);
        return true;
    }
    if (!SamplesLeft())
        return false;
    // A frame the file ends inside keeps, for the samples it lacks, the values of the frame
    // before.
    const std::size_t read = std::min(m_fileFrame.size(), m_readCount - m_readPosition);
    std::copy_n(m_readBuffer.begin() + static_cast<std::ptrdiff_t>(m_readPosition), read,
                m_fileFrame.begin());
    m_readPosition += read;
    ++m_framesRead;
    const std::size_t kept = std::min(m_fileFrame.size(), m_frame.size());
    std::copy_n(m_fileFrame.begin(), kept, m_frame.begin());
    // Spreading may have filled these for the frame before; a file without them gives 0.
    std::fill(m_frame.begin() + static_cast<std::ptrdiff_t>(kept), m_frame.end(), 0);
    SpreadChannels(m_frame, m_track->Channels(), m_switches.forceTwoChannel.IsSet());
    return true;
}

StreamFeeder::Fill PlaylistFeeder::FillBlock(StreamBlock block) {
    const int rate = m_state.StreamSampleRate.Load();
    std::span<std::uint8_t> rest(block);
    while (!rest.empty()) {
        if (!m_switches.running.IsSet()) {
            m_framesPublished.store(m_framesRead, std::memory_order_release);
            return Fill::Interrupted;
        }
        if (!NextFrame())
            break;
        rest = EncodeFrame(m_frame, rate, rest);
    }
    m_framesPublished.store(m_framesRead, std::memory_order_release);
    // Looking ahead at a full block's end tells a file that ends exactly there from one that
    // goes on, so that no block of nothing but padding follows the last one.
    if (rest.empty() && (m_switches.paused.IsSet() || SamplesLeft()))
        return Fill::More;
    // The file has ended: the rest of its last block is silence.
    while (!rest.empty())
        rest = EncodeFrame(Frame{}, rate, rest);
    m_ended = true;
    return Fill::Last;
}

void PlaylistFeeder::Finish() {
    m_track.reset();
    if (m_ended && m_trackEnded)
        m_trackEnded();
}

}  // namespace velmor8::stream
