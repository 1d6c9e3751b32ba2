#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/signal_exit.h"

namespace velmor8::platform {
namespace {

void ForeignHandler(int) {}

sighandler_t InstalledHandler(int signalNumber) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignals, EachSignalBecomesReadableOnceAndHandlersComeBack) {
    constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP};
    for (int signalNumber : kWatched)
        signal(signalNumber, ForeignHandler);
    {
        TerminationSignals signals;
        EXPECT_FALSE(signals.TakeSignals());
        EXPECT_EQ(signals.Received(), 0);
        for (int signalNumber : kWatched) {
            ASSERT_EQ(raise(signalNumber), 0);
            EXPECT_TRUE(signals.TakeSignals()) << signalNumber;
            EXPECT_FALSE(signals.TakeSignals()) << signalNumber;
        }
        // The first one is the one to end by.
        EXPECT_EQ(signals.Received(), SIGTERM);
    }
    for (int signalNumber : kWatched) {
        EXPECT_EQ(InstalledHandler(signalNumber), &ForeignHandler) << signalNumber;
        signal(signalNumber, SIG_DFL);
    }
}

TEST(TerminationSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    // As under nohup: the hang-up must not close what the user meant to outlive the terminal.
    signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals signals;
        EXPECT_EQ(InstalledHandler(SIGHUP), SIG_IGN);
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_FALSE(signals.TakeSignals());
    }
    EXPECT_EQ(InstalledHandler(SIGHUP), SIG_IGN);
    signal(SIGHUP, SIG_DFL);
}

TEST(SignalExit, TheProcessEndsByTheSignalEvenWhileItIsCaughtAndBlocked) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                signal(signalNumber, ForeignHandler);
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, signalNumber);
                sigprocmask(SIG_BLOCK, &blocked, nullptr);
                EndBySignal(signalNumber);
            },
            ::testing::KilledBySignal(signalNumber), "")
            << signalNumber;
    }
    EXPECT_EQ(SignalName(SIGINT), "SIGINT");
    EXPECT_EQ(ShellStatusOfSignal(SIGINT), 130);
}

}  // namespace
}  // namespace velmor8::platform
