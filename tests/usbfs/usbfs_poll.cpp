// poll() for the whole test program, with the mocked usbfs nodes answering as the kernel's do.
// A call that names no node goes straight to the C library; in one that does, each node's file
// descriptor is swapped for its wake-up eventfd and the answer translated back. This file must
// be linked into the test program itself (not from a static library, whose unreferenced
// members the linker drops), so that its poll comes before the C library's.
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "tests/usbfs/node_readiness.h"

namespace velmor8::testing::usbfs {
namespace {

using NodeKey = std::pair<dev_t, ino_t>;

struct Registry {
    std::mutex mutex;  // guards nodes
    std::map<NodeKey, std::shared_ptr<NodeReadiness>> nodes;
    // Nonzero while any node is registered, so that every other poll of the process (GLib's,
    // libusb's hotplug thread) costs nothing more than this load.
    std::atomic<int> count = 0;
};

Registry& Nodes() {
    static Registry registry;
    return registry;
}

std::shared_ptr<NodeReadiness> NodeBehind(int fd) {
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return nullptr;
    Registry& registry = Nodes();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.nodes.find({status.st_dev, status.st_ino});
    return found == registry.nodes.end() ? nullptr : found->second;
}

using PollFunction = int (*)(pollfd*, nfds_t, int);

PollFunction LibraryPoll() {
    static const auto next = reinterpret_cast<PollFunction>(dlsym(RTLD_NEXT, "poll"));
    return next;
}

// What usbfs's poll reports for a node in this state, given what the caller asked for.
short NodeEvents(const NodeReadiness& node, short requested) {
    short events = 0;
    if (node.Reapable())
        events |= static_cast<short>(requested & (POLLOUT | POLLWRNORM));
    if (node.Gone())
        events |= POLLERR | POLLHUP;
    return events;
}

int PollWithNodes(pollfd* fds, nfds_t count, int timeout) {
    // Every poll of the process comes here while nodes exist, many per transfer (GLib's worker
    // wakes for each ioctl): the few descriptors of a usual call fit without an allocation.
    constexpr nfds_t kUsualCount = 16;
    std::array<std::shared_ptr<NodeReadiness>, kUsualCount> fewNodes;
    std::array<pollfd, kUsualCount> fewAsked{};
    std::vector<std::shared_ptr<NodeReadiness>> manyNodes;
    std::vector<pollfd> manyAsked;
    if (count > kUsualCount) {
        manyNodes.resize(count);
        manyAsked.resize(count);
    }
    std::shared_ptr<NodeReadiness>* nodes =
        count > kUsualCount ? manyNodes.data() : fewNodes.data();
    pollfd* asked = count > kUsualCount ? manyAsked.data() : fewAsked.data();
    bool anyNode = false;
    for (nfds_t i = 0; i < count; ++i) {
        asked[i] = fds[i];
        // libusb waits on a device node for POLLOUT (usbfs's "a URB is reapable"); what asks
        // for POLLIN only (GLib's worker, udev monitors) is never a node.
        if ((fds[i].events & POLLOUT) == 0)
            continue;
        nodes[i] = NodeBehind(fds[i].fd);
        if (nodes[i]) {
            asked[i] = {nodes[i]->WakeFd(), POLLIN, 0};
            anyNode = true;
        }
    }
    if (!anyNode)
        return LibraryPoll()(fds, count, timeout);

    const int result = LibraryPoll()(asked, count, timeout);
    if (result < 0)
        return result;
    // The wake-up only says that something changed: the answer is the node's state now.
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = nodes[i] ? NodeEvents(*nodes[i], fds[i].events) : asked[i].revents;
        ready += fds[i].revents != 0 ? 1 : 0;
    }
    return ready;
}

}  // namespace

NodeReadiness::NodeReadiness() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NodeReadiness::~NodeReadiness() {
    if (m_fd >= 0)
        close(m_fd);
}

void NodeReadiness::Update(bool reapable, bool gone) {
    m_reapable.store(reapable, std::memory_order_release);
    m_gone.store(gone, std::memory_order_release);
    const bool ready = reapable || gone;
    if (ready == m_signalled)
        return;
    m_signalled = ready;
    // The eventfd holds 0 or 1, so writing never blocks, and reading empties it.
    std::uint64_t value = 1;
    const ssize_t moved =
        ready ? write(m_fd, &value, sizeof value) : read(m_fd, &value, sizeof value);
    static_cast<void>(moved);
}

void RegisterNode(dev_t device, ino_t inode, std::shared_ptr<NodeReadiness> readiness) {
    Registry& registry = Nodes();
    std::lock_guard lock(registry.mutex);
    registry.nodes[{device, inode}] = std::move(readiness);
    registry.count.store(static_cast<int>(registry.nodes.size()), std::memory_order_release);
}

void UnregisterNode(const NodeReadiness& readiness) {
    Registry& registry = Nodes();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.nodes,
                  [&](const auto& entry) { return entry.second.get() == &readiness; });
    registry.count.store(static_cast<int>(registry.nodes.size()), std::memory_order_release);
}

}  // namespace velmor8::testing::usbfs

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    using namespace velmor8::testing::usbfs;
    if (Nodes().count.load(std::memory_order_acquire) == 0)
        return LibraryPoll()(fds, count, timeout);
    return PollWithNodes(fds, count, timeout);
}
