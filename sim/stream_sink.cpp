/*
 * Completes each transfer on arrival with its full byte count.
 */
#include "sim/stream_sink.h"

namespace velmor8::sim {

void AcceptingStreamSink::Take(const std::shared_ptr<DeviceTransfer>& transfer) {
    transfer->CompleteOut(transfer->OutData().size());
}

}  // namespace velmor8::sim
