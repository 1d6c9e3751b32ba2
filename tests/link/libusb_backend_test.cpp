// The libusb backend on whatever this machine has: usually no USB at all, where it must still
// start, count nothing, refuse every open and stop cleanly. With boards and bridges it is
// tested against the mocked Linux usbfs of tests/usbfs; everything above it on the emulated bus.
#include "link/libusb_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace velmor8::link {
namespace {

TEST(LibusbBackend, StartsAndStopsAgainAndAgain) {
    // Some rounds stop at once, while the event thread may still be starting; the others
    // count first. A thread left running, a leak or a hang shows here (under the sanitizers).
    for (int round = 0; round < 20; ++round) {
        LibusbBackend backend;
        if (round % 2 == 1) {
            const int count = backend.DeviceCount();
            EXPECT_GE(count, 0);
            EXPECT_LE(count, 255);
        }
    }
}

TEST(LibusbBackend, OpenOutsideTheCountGivesNoHandleAndSaysGone) {
    LibusbBackend backend;
    const int count = backend.DeviceCount();
    for (int index : {-1, count, count + 1, INT_MAX}) {
        SCOPED_TRACE(index);
        // Left over from an earlier failure: every field must be rewritten.
        OpenFailure failure{OpenFailure::Reason::AccessDenied, 0x0908, 0x7215};
        EXPECT_EQ(backend.Open(index, failure), nullptr);
        EXPECT_EQ(failure.reason, OpenFailure::Reason::Gone);
        EXPECT_EQ(failure.vendorId, 0);
        EXPECT_EQ(failure.productId, 0);
    }
}

TEST(LibusbBackend, DeviceChangeCallbackCanBeSwappedFromAnyThreadWhileRunning) {
    std::atomic<int> calls = 0;
    {
        LibusbBackend backend;
        std::vector<std::thread> setters;
        for (int t = 0; t < 3; ++t) {
            setters.emplace_back([&backend, &calls, t] {
                for (int i = 0; i < 200; ++i) {
                    if ((i + t) % 3 == 0) {
                        backend.SetDeviceChangeCallback(nullptr);
                    } else {
                        backend.SetDeviceChangeCallback([&calls] { ++calls; });
                    }
                }
            });
        }
        for (std::thread& setter : setters) {
            setter.join();
        }
        backend.SetDeviceChangeCallback([&calls] { ++calls; });
        backend.DeviceCount();
    }  // destroyed with a callback still set
    // Nothing was plugged or unplugged: starting, counting and stopping are no news.
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
}  // namespace velmor8::link
