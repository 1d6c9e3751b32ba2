#include "core/time_source.h"

#include <chrono>
#include <thread>

namespace velmor8::core {

std::int64_t SystemTimeSource::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemTimeSource::SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace velmor8::core
