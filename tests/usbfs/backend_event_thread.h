// Which of a process's threads is the libusb backend's event thread, for the test of its
// priority and the libusb stream bench's CPU figures.
#pragma once

#include <set>

#include "tests/support/process_threads.h"

namespace velmor8::testing::usbfs {

// Among the threads started since `before` (taken just before a LibusbBackend was made): the
// backend's event thread, without the hotplug monitor that libusb starts for itself and
// names "libusb_event". Waits nothing: the backend's constructor has started its thread.
inline std::set<pid_t> BackendEventThreadSince(const std::set<pid_t>& before) {
    std::set<pid_t> threads = ThreadsStartedSince(before);
    std::erase_if(threads, [](pid_t thread) { return ThreadName(thread) == "libusb_event"; });
    return threads;
}

}  // namespace velmor8::testing::usbfs
