#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace velmor8::platform {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the constructor and destructor, read by the signal handler on whichever thread
// the signal lands.
std::atomic<int> g_writeFd{-1};
// Written by the constructor, read by the destructor: the handlers before ours, and which of
// the signals we took over (not those that were ignored).
struct sigaction g_previous[kSignals.size()];
bool g_caught[kSignals.size()];

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(signalNumber);
        // A full pipe already says that a signal is waiting; losing this byte loses nothing.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the termination signals");
    m_readFd = fds[0];
    m_writeFd = fds[1];
    int expected = -1;
    if (!g_writeFd.compare_exchange_strong(expected, m_writeFd)) {
        close(m_readFd);
        close(m_writeFd);
        throw std::logic_error("termination signals are already watched");
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        g_caught[i] =
            (g_previous[i].sa_flags & SA_SIGINFO) != 0 || g_previous[i].sa_handler != SIG_IGN;
        if (g_caught[i])
            sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (g_caught[i])
            sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_writeFd.store(-1);
    close(m_readFd);
    close(m_writeFd);
}

bool TerminationSignals::TakeSignals() {
    bool any = false;
    std::array<char, 64> bytes{};
    for (ssize_t count; (count = read(m_readFd, bytes.data(), bytes.size())) > 0;) {
        any = true;
        if (m_received == 0)
            m_received = bytes[0];
    }
    return any;
}

}  // namespace velmor8::platform
