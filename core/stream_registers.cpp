#include "core/stream_registers.h"

namespace velmor8::core {

void PrepareImageForPlaylist(RegisterImage& image) {
    WriteField(image, Field::SpdifSelect, 0);
    WriteField(image, Field::DpllBandwidth, kStreamDpllBandwidth);
    image[kModeControl1] = kPlaylistModeControl1;
}

void PrepareImageForTone(RegisterImage& image) {
    WriteField(image, Field::SpdifSelect, 0);
}

}  // namespace velmor8::core
