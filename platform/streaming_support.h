// Whether this system can carry an audio stream to the board at all. A stream needs the USB
// stack to keep 32 bulk transfers in flight on a high-speed port; every Linux kernel the
// program builds on does that through usbfs, so on Linux there is no version to refuse.
#pragma once

namespace velmor8::platform {

constexpr bool SystemSupportsStreaming() {
    return true;
}

}  // namespace velmor8::platform
