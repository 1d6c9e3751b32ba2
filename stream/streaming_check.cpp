/*
 * Runs the checks as one chain, so at most one refusal is picked, and the lack of one is the
 * result. Their order decides which message a user sees when several would fail.
 */
#include "stream/streaming_check.h"

namespace velmor8::stream {

bool CheckStreamingPossible(core::UserMessages& messages, const link::BoardEndpoints& board,
                            const link::CUsbDevice& device, bool systemSupportsStreaming) {
    const char* refusal = nullptr;
    const link::CUsbEndpoint* bulkOut = device.BulkOutEndpoint();
    if (!systemSupportsStreaming) {
        refusal = kSystemTooOldText;
    } else if (!board.command) {
        refusal = kNoConnectionText;
    } else if (!bulkOut || !board.stream) {
        // Firmware without the stream endpoint has nothing to stream to.
        refusal = kFirmwareTooOldText;
    } else if (bulkOut->MaxPacketSize() != kHighSpeedPacketBytes) {
        // bulkOut can be dereferenced in this condition because the branch before has caught null.
        refusal = kNeedHighSpeedText;
    }
    if (refusal)
        messages.Inform(refusal);
    return refusal == nullptr;
}

}  // namespace velmor8::stream
