// The steady clock of the usbfs test program, which skips a wait that nothing can end. A
// transfer on an endpoint that the emulated bus froze never reaches its device and ends only
// when it is cancelled or the device goes, so a program that waits for it with a time-out
// waits out the whole time-out. While such a transfer is in flight, a wait of a second or more
// on a condition variable against the steady clock (the libusb backend's wait for a transfer)
// does not wait: the clock of this process skips to the wait's deadline at once, as if the time
// had passed, and the skip is noted. So a test of the program's give-up after ten seconds
// spends none of them, as on the emulated bus. Nothing else skips, and without a frozen
// transfer every clock and wait is real.
//
// skipping_clock.cpp replaces the C library's clock_gettime and pthread_cond_clockwait for
// the whole program, so it is linked into the program itself.
#pragma once

#include <chrono>
#include <vector>

namespace velmor8::testing::usbfs {

// The mocked usbfs calls these as a transfer on a frozen endpoint begins and ends.
void FrozenTransferBegins();
void FrozenTransferEnds();

// How long each wait that skipped would have lasted, oldest first.
std::vector<std::chrono::milliseconds> SkippedWaits();

}  // namespace velmor8::testing::usbfs
