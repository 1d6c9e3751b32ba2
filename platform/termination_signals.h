// SIGTERM and SIGINT as something an event loop can watch: while an instance exists, each of
// these signals writes one byte into a pipe, and the owner reads the pipe's end when it
// becomes readable and closes its window in order. Without this the default action would
// end the process at once and the user's settings would be lost.
#pragma once

namespace velmor8::platform {

class TerminationSignals {
public:
    // Installs the handlers; the previous ones come back when the instance goes. Only one
    // instance may exist at a time.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The pipe end to watch for reading; non-blocking.
    int ReadFd() const { return m_readFd; }
    // Empties the pipe; true when at least one signal had arrived since the last call.
    bool TakeSignals();

private:
    int m_readFd = -1;
    int m_writeFd = -1;
};

}  // namespace velmor8::platform
