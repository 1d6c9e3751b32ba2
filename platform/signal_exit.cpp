#include "platform/signal_exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace velmor8::platform {

void EndBySignal(int signalNumber) {
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signalNumber);
    // Only a signal whose default action is not to end the process comes back here.
    _exit(ShellStatusOfSignal(signalNumber));
}

std::string SignalName(int signalNumber) {
    const char* abbreviation = sigabbrev_np(signalNumber);
    return abbreviation ? std::string("SIG") + abbreviation
                        : "signal " + std::to_string(signalNumber);
}

}  // namespace velmor8::platform
