#include "core/stream_registers.h"

#include "core/user_mute.h"

namespace velmor8::core {

void PrepareImageForPlaylist(RegisterImage& image, bool userMuted) {
    WriteField(image, Field::SpdifSelect, 0);
    WriteField(image, Field::DpllBandwidth, kStreamDpllBandwidth);
    image[kModeControl1] = kPlaylistModeControl1;
    KeepUserMute(image, userMuted);
}

void PrepareImageForTone(RegisterImage& image) {
    WriteField(image, Field::SpdifSelect, 0);
}

}  // namespace velmor8::core
