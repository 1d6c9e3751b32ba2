// Which of a process's threads is the libusb backend's event thread, for the test of its
// priority and the libusb stream bench's CPU figures.
#pragma once

#include <set>

#include "link/libusb_backend.h"
#include "tests/support/process_threads.h"

namespace velmor8::testing::usbfs {

// Among the threads started since `before` (taken just before a LibusbBackend was made): the
// backend's event thread, which the backend names before its constructor returns. (libusb's
// own hotplug monitor names itself, but only once it runs.)
inline std::set<pid_t> BackendEventThreadSince(const std::set<pid_t>& before) {
    std::set<pid_t> threads = ThreadsStartedSince(before);
    std::erase_if(threads,
                  [](pid_t thread) { return ThreadName(thread) != link::kUsbEventThreadName; });
    return threads;
}

}  // namespace velmor8::testing::usbfs
