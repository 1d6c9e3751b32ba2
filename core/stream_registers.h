// What the register image must hold before a stream starts: the DAC on its serial input, and
// for a playlist also the serial format the playlist's files are sent in. The window's
// "Stream Audio" and "Stream Tone" buttons and the command-line tool both write it.
#pragma once

#include "core/register_map.h"

namespace velmor8::core {

// The DPLL's widest bandwidth locks onto the stream's clock fastest.
inline constexpr int kStreamDpllBandwidth = 7;
// Register 10 while a playlist streams: 24 bit, left justified, standard driver, jitter
// reducer on, de-emphasis bypassed, not muted.
inline constexpr int kPlaylistModeControl1 = 0x1E;

// S/PDIF off, the widest DPLL bandwidth, and register 10 as a playlist stream needs it, muted
// only when the user has muted the DACs.
void PrepareImageForPlaylist(RegisterImage& image, bool userMuted);
// S/PDIF off; the tone generator sets the rest itself.
void PrepareImageForTone(RegisterImage& image);

}  // namespace velmor8::core
