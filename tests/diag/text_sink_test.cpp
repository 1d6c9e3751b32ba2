#include "diag/text_sink.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmor8::diag {
namespace {

// Sets the sink and turns everything on for a test, and everything off again after it.
class TextLog {
public:
    explicit TextLog(std::ostream& out) : m_sink(out) {
        SetSink(&m_sink);
        EnableFrom(Level::Debug);
    }
    ~TextLog() {
        DisableAll();
        SetSink(nullptr);
    }

private:
    TextSink m_sink;
};

TEST(TextSink, OneLineAMessageWithItsCategoryAndLevel) {
    std::ostringstream out;
    {
        TextLog log(out);
        VELMOR8_LOG(Stream, Warning) << "the feeder fell behind";
        VELMOR8_LOG(Firmware, Debug) << "two\nlines";
    }
    EXPECT_EQ(out.str(),
              "velmor8.stream: warning: the feeder fell behind\n"
              "velmor8.firmware: debug: two\nlines\n");
}

TEST(TextSink, LinesFromManyThreadsStayWhole) {
    std::ostringstream out;
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    {
        TextLog log(out);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int k = 0; k < kLines; ++k)
                    VELMOR8_LOG(Link, Info) << "thread " << t << " line " << k;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    std::istringstream lines(out.str());
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);)
        seen.insert(line);
    EXPECT_EQ(seen.size(), std::size_t{kThreads * kLines});
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(seen.contains("velmor8.link: info: thread " + std::to_string(t) + " line " +
                                  std::to_string(kLines - 1)));
    }
}

}  // namespace
}  // namespace velmor8::diag
