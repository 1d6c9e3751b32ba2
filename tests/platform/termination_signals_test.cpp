#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace velmor8::platform {
namespace {

void ForeignHandler(int) {}

sighandler_t InstalledHandler(int signalNumber) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignals, EachSignalBecomesReadableOnceAndHandlersComeBack) {
    signal(SIGTERM, ForeignHandler);
    signal(SIGINT, ForeignHandler);
    {
        TerminationSignals signals;
        EXPECT_FALSE(signals.TakeSignals());
        for (int signalNumber : {SIGTERM, SIGINT}) {
            ASSERT_EQ(raise(signalNumber), 0);
            EXPECT_TRUE(signals.TakeSignals()) << signalNumber;
            EXPECT_FALSE(signals.TakeSignals()) << signalNumber;
        }
    }
    EXPECT_EQ(InstalledHandler(SIGTERM), &ForeignHandler);
    EXPECT_EQ(InstalledHandler(SIGINT), &ForeignHandler);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace velmor8::platform
