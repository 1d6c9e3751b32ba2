// What the board link tells the diagnostic log: the search's findings, the probe's answers
// and an echo that differed, as a user whose board misbehaves would read them.
#include <gtest/gtest.h>

#include "link/device_discovery.h"
#include "tests/link/board_world.h"
#include "tests/support/recording_log.h"

namespace velmor8::link {
namespace {

using diag::Category;
using diag::Level;
using testing::RecordingLog;

class QuietHost final : public DiscoveryHost {
public:
    void StopStreams() override {}
    void StartDetectTimer() override {}
    void StopDetectTimer() override {}
    void RefreshAll() override {}
    void UpdateConnectionControls() override {}
    void PostOldFirmware() override {}
};

struct Search {
    testing::BoardWorld world;
    CUsbDevice device{world.bus};
    BoardProtocol protocol{world.state, world.time, world.messages};
    QuietHost host;
    BoardConnection connection{device, protocol, world.state, host, world.messages};
};

TEST(LinkLog, TheSearchSaysWhatItFoundAndWhyItCouldNotOpenADevice) {
    Search search;
    search.world.PlugBoard({.accessDenied = true});
    search.world.PlugBoard({.heldElsewhere = true});
    search.world.PlugBoard({.firmware = sim::Firmware::Old});
    RecordingLog log;
    EXPECT_FALSE(search.connection.ConnectBoard());
    EXPECT_EQ(log.Texts(Category::Link, Level::Info),
              (std::vector<std::string>{
                  "device 0 (0908:7215) cannot be opened: this user may not open it",
                  "device 1 (0908:7215) cannot be opened: another program holds it",
                  "no board with current firmware among 3 devices; one has old firmware"}));

    search.world.PlugBoard({.dac = sim::DacKind::VmdB});
    EXPECT_TRUE(search.connection.ConnectBoard());
    EXPECT_TRUE(log.Has(Category::Link, Level::Info, "the board is device 3 of 4"));
    EXPECT_TRUE(log.Has(Category::Link, Level::Info, "USB Connection Established, DAC VMD-B"));
    EXPECT_TRUE(log.Has(Category::Link, Level::Debug, "chip probe answered 06 90 09 AA 10 55"));
    EXPECT_TRUE(log.Has(Category::Link, Level::Debug, "device 2 opened: 0908:7211"));
}

TEST(LinkLog, AChipThatAnswersLateIsLoggedWhenItDoes) {
    Search search;
    search.world.PlugBoard({.answerFromProbe = 2});
    RecordingLog log;
    ASSERT_TRUE(search.connection.ConnectBoard());
    EXPECT_EQ(log.Texts(Category::Link, Level::Info).back(),
              "USB Connection Established, DAC detecting");
    EXPECT_TRUE(log.Has(Category::Link, Level::Debug, "chip probe answered 06 90 09 00 10 00"))
        << "the firmware answers with the registers' indices; the silent DAC leaves them zero";
    search.connection.OnDetectTimer();
    EXPECT_EQ(log.Texts(Category::Link, Level::Info).back(),
              "USB Connection Established, DAC VMD-A");
}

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
