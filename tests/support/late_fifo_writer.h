// A writer that opens a FIFO two seconds late, unless it is let go first. A read that waits for
// a writer (an open of the FIFO for reading does) ends then, so a test that times the read
// tells a read that never waited from one that did, and never hangs either way.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmor8::testing {

class LateFifoWriter {
public:
    explicit LateFifoWriter(std::filesystem::path fifo)
        : m_thread([this, fifo = std::move(fifo)] {
              for (int waited = 0; waited < 2000 && !m_letGo; waited += 10)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!m_letGo)
                  std::ofstream{fifo};
          }) {}
    ~LateFifoWriter() {
        m_letGo = true;
        m_thread.join();
    }
    LateFifoWriter(const LateFifoWriter&) = delete;
    LateFifoWriter& operator=(const LateFifoWriter&) = delete;

private:
    std::atomic<bool> m_letGo = false;
    std::thread m_thread;
};

}  // namespace velmor8::testing
