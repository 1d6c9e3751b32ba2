// The checks before any stream: a system that can stream, a board, firmware with the stream
// endpoint, and a high-speed port.
#pragma once

#include "core/user_messages.h"
#include "link/board_protocol.h"
#include "link/usb_device.h"
#include "platform/streaming_support.h"

namespace velmor8::stream {

inline constexpr const char* kSystemTooOldText =
    "Your version of windows is not new enough to use streaming audio.\n"
    "Please use Velmor8 on a Windows XP or better machine.";
inline constexpr const char* kNoConnectionText =
    "No USB connection exists.  Check to make sure the Velmor8 board is plugged in.";
inline constexpr const char* kFirmwareTooOldText = "Firmware is too old. Please upgrade firmware.";
inline constexpr const char* kNeedHighSpeedText = "You need a high speed USB port to stream audio.";

// The stream endpoint's max packet size on a high-speed port.
inline constexpr int kHighSpeedPacketBytes = 512;

// True when a stream may start. Otherwise shows the message of the first check that fails
// and returns false.
bool CheckStreamingPossible(core::UserMessages& messages, const link::BoardEndpoints& board,
                            const link::CUsbDevice& device,
                            bool systemSupportsStreaming = platform::SystemSupportsStreaming());

}  // namespace velmor8::stream
