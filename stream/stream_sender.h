// The sender's side of a stream: 32 block transfers kept in flight on the stream endpoint,
// from the moment the feeder has filled the ring until the feeder stops or the board goes
// away, then the drain and the closing SilenceBlock.
#pragma once

#include "link/usb_device.h"
#include "stream/stream_state.h"

namespace velmor8::stream {

inline constexpr int kSenderSlots = 32;
// Between the feeder's go (StreamGo) and the first transfer: the board starts to play this
// long after the ring is full.
inline constexpr int kSenderStartDelayMs = 100;
// How long one wait for the oldest transfer lasts before the sender looks at the board and
// the flags again.
inline constexpr int kTransferWaitMs = 200;
// While a stream stops, a board that has taken nothing for this many waits in a row has
// stopped taking data: the rest of its transfers are cancelled rather than awaited.
inline constexpr int kStoppingPatienceWaits = 10;
// While the stream runs, the sender wakes once for this many finished transfers rather than
// once for each: a thread switch costs more CPU time than everything else the sender does for
// a block. At least kSenderSlots - kSenderWakeBatch + 1 transfers stay queued meanwhile.
inline constexpr int kSenderWakeBatch = 8;

// The body of the sender thread. The endpoint must stay open until SenderFinished is set,
// which is the last thing this does; every transfer has ended by then.
void StreamSender(StreamState& state, link::CUsbEndpoint& endpoint);

}  // namespace velmor8::stream
