// SIGTERM, SIGINT and SIGHUP as something an event loop can watch: while an instance exists,
// each of these signals writes one byte into a pipe, and the owner reads the pipe's end when
// it becomes readable and closes its window or its stream in order. Without this the default
// action would end the process at once: the user's settings would be lost and a stream would
// stop without its closing silence. SIGHUP (the terminal or the ssh connection closed) is
// treated as SIGTERM.
#pragma once

namespace velmor8::platform {

class TerminationSignals {
public:
    // Installs the handlers; the previous ones come back when the instance goes. A signal
    // that the process was started with ignored (nohup, a background job of a script) stays
    // ignored, as whoever started us asked. Only one instance may exist at a time.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The pipe end to watch for reading; non-blocking.
    int ReadFd() const { return m_readFd; }
    // Empties the pipe; true when at least one signal had arrived since the last call.
    bool TakeSignals();
    // The first signal TakeSignals found, or 0 while none has come; the one to end the process
    // with once everything is closed (see EndBySignal).
    int Received() const { return m_received; }

private:
    int m_readFd = -1;
    int m_writeFd = -1;
    int m_received = 0;
};

}  // namespace velmor8::platform
