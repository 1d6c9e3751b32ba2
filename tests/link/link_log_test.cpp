// What the board link tells the diagnostic log: an echo that differed and a device that left,
// as a user whose board misbehaves would read them. The search's findings are the session's
// (tests/session/session_log_test.cpp).
#include <gtest/gtest.h>

#include "tests/link/board_world.h"
#include "tests/support/recording_log.h"

namespace velmor8::link {
namespace {

using diag::Category;
using diag::Level;
using testing::RecordingLog;

TEST(LinkLog, AnEchoThatDiffersNamesTheRegisterAndBothBytes) {
    testing::LinkedBoard linked({.echoFaultRegister = 9});
    linked.world.state.ChipType = core::kChipVmdA;
    linked.world.state.RegisterImage[9] = 0x3C;
    RecordingLog log;
    linked.protocol.SendRegisterBlock();
    EXPECT_EQ(log.Texts(Category::Link, Level::Warning),
              std::vector<std::string>{
                  "register block echo differs at register 9: sent 09 3C, answered 09 C3"});
    EXPECT_EQ(linked.world.messages.Texts(), std::vector<std::string>{kI2cTransmitError});
}

TEST(LinkLog, ADeviceThatLeavesDuringATransferIsLoggedOnce) {
    testing::LinkedBoard linked;
    RecordingLog log;
    linked.world.bus.Unplug(linked.world.ids[0]);
    std::array<std::uint8_t, 4> packet{4, 0x91, 0, 0};
    for (int k = 0; k < 3; ++k) {
        long length = static_cast<long>(packet.size());
        linked.protocol.Endpoints().command->Transfer(packet.data(), length);
    }
    EXPECT_EQ(log.Texts(Category::Link, Level::Info),
              std::vector<std::string>{"endpoint 01: the device has gone"});
}

}  // namespace
}  // namespace velmor8::link
