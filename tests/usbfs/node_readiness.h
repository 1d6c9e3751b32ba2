// What poll() says about a mocked device node, as the kernel's usbfs says it: writable
// (POLLOUT) while a URB waits to be reaped, POLLERR and POLLHUP once the device has gone. The
// node file itself is a plain file that always polls ready, which would make libusb's event
// thread spin; usbfs_poll.cpp puts this readiness in its place.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>

namespace velmor8::testing::usbfs {

class NodeReadiness {
public:
    NodeReadiness();
    ~NodeReadiness();
    NodeReadiness(const NodeReadiness&) = delete;
    NodeReadiness& operator=(const NodeReadiness&) = delete;

    // The node's owner calls this, under its own lock, whenever either changes.
    void Update(bool reapable, bool gone);

    // Readable (POLLIN) exactly while the node is reapable or gone: what poll waits on.
    int WakeFd() const { return m_fd; }
    bool Reapable() const { return m_reapable.load(std::memory_order_acquire); }
    bool Gone() const { return m_gone.load(std::memory_order_acquire); }

private:
    const int m_fd;  // an eventfd
    // Written by Update, read by any thread in poll.
    std::atomic<bool> m_reapable = false;
    std::atomic<bool> m_gone = false;
    // Whether the eventfd holds a count now; only Update touches it, under the owner's lock.
    bool m_signalled = false;
};

// The nodes poll() knows, by the device and inode of the node file the testbed made for them
// (a file that libusb opened keeps them while it stays open, also once the testbed removed
// it). A node registered under a key that is in use replaces the one before: the inode has
// been handed out again, so nothing can have the old file open any more.
void RegisterNode(dev_t device, ino_t inode, std::shared_ptr<NodeReadiness> readiness);
void UnregisterNode(const NodeReadiness& readiness);

}  // namespace velmor8::testing::usbfs
