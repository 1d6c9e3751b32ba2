// The board session on the emulated bus: finding, opening and probing the board, keeping up
// with devices that come and go, and what its observers are told.
#include "session/board_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/link/board_world.h"
#include "tests/session/recording_observer.h"

namespace velmor8::session {
namespace {

using link::kDeviceNodesChanged;
using link::kNoPermissionText;
using link::TransferStatus;
using testing::Bytes;
using testing::RecordingObserver;

class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest() { connection.AddObserver(host); }
    ~DiscoveryTest() override { connection.RemoveObserver(host); }

    testing::BoardWorld world;
    BoardSession connection{{world.bus, world.state, world.time, world.messages}};
    link::CUsbDevice& device = connection.Device();
    link::BoardProtocol& protocol = connection.Protocol();
    RecordingObserver host;
};

TEST_F(DiscoveryTest, NoBoard) {
    EXPECT_FALSE(connection.Connect());
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.ConnectionLine(), "USB Device Not Found");
    EXPECT_EQ(host.Count("OldFirmwareFound"), 0);
    EXPECT_EQ(protocol.Endpoints().command, nullptr);
}

TEST_F(DiscoveryTest, CurrentBoardIsOpenedProbedAndRefreshedWithoutATransfer) {
    world.PlugBoard({.dac = sim::DacKind::VmdB, .offsets = {2}});
    ASSERT_TRUE(connection.Connect());
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_EQ(world.state.ChipType, core::kChipVmdB);
    EXPECT_EQ(world.state.ChannelOffset[0], 2);
    EXPECT_EQ(connection.RememberedDeviceCount(), 1);
    EXPECT_EQ(connection.ConnectionLine(), "USB Connection Established, DAC VMD-B");
    // The offsets request, its follow-up and the probe: no register block yet.
    const auto sent = world.CommandsSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], (Bytes{0x06, 0x90, 0x09, 0xAA, 0x10, 0x55}));
    EXPECT_EQ(host.Count("BoardRead"), 1);
    EXPECT_FALSE(host.probing);
    EXPECT_NE(protocol.Endpoints().stream, nullptr);
}

TEST_F(DiscoveryTest, CurrentAndOldBoardsConnectTheCurrentWithoutAQuestion) {
    world.PlugBoard({.firmware = sim::Firmware::Old});
    world.PlugBoard();
    ASSERT_TRUE(connection.Connect());
    EXPECT_EQ(host.Count("OldFirmwareFound"), 0);
    EXPECT_EQ(world.CommandsSent(world.ids[0]).size(), 0u);
    EXPECT_EQ(world.CommandsSent(world.ids[1]).size(), 2u);  // offsets and probe
}

TEST_F(DiscoveryTest, OnlyAnOldBoardPostsTheQuestion) {
    world.PlugBoard({.firmware = sim::Firmware::Old});
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(host.Count("OldFirmwareFound"), 1);
    EXPECT_EQ(connection.ConnectionLine(), "USB Device Not Found");
    EXPECT_TRUE(world.CommandsSent().empty());
}

TEST_F(DiscoveryTest, TwoCurrentBoardsUseTheLowerIndex) {
    world.PlugBoard();
    world.PlugBoard();
    ASSERT_TRUE(connection.Connect());
    protocol.SendRegisterBlock();
    EXPECT_EQ(world.CommandsSent(world.ids[0]).size(), 3u);
    EXPECT_EQ(world.CommandsSent(world.ids[1]).size(), 0u);
}

TEST_F(DiscoveryTest, LateDacKeepsTheTimerUntilItAnswers) {
    world.PlugBoard({.answerFromProbe = 3});
    ASSERT_TRUE(connection.Connect());
    EXPECT_EQ(world.state.ChipType, core::kChipUnknown);
    EXPECT_TRUE(host.probing);
    EXPECT_EQ(connection.ConnectionLine(), "USB Connection Established, DAC detecting");

    host.calls.clear();
    connection.ProbeChipAgain();  // second probe: still silent
    EXPECT_TRUE(host.probing);
    EXPECT_TRUE(host.calls.empty());

    connection.ProbeChipAgain();  // third probe answers
    EXPECT_EQ(world.state.ChipType, core::kChipVmdA);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"ProbeNotWanted", "BoardRead", "ConnectionChanged"}));
}

TEST_F(DiscoveryTest, TimerTicksWithoutABoardDoNothing) {
    world.state.ChipType = core::kChipVmdB;  // kept from a board that went away
    connection.Connect();
    host.calls.clear();
    connection.ProbeChipAgain();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(world.bus.Trace().Entries().empty());
}

TEST_F(DiscoveryTest, DeviceChangeReconnectsOnlyWhenTheCountChanges) {
    world.PlugBoard({.firmware = sim::Firmware::Old});
    world.PlugBoard();
    ASSERT_TRUE(connection.Connect());
    host.calls.clear();

    EXPECT_TRUE(connection.OnDeviceChange(kDeviceNodesChanged));
    EXPECT_TRUE(host.calls.empty());

    // Another device leaves and one more arrives before the event is handled: same count,
    // and the open board is still there.
    world.bus.Unplug(world.ids[0]);
    world.PlugBoard({.dac = sim::DacKind::VmdB});
    EXPECT_TRUE(connection.OnDeviceChange(kDeviceNodesChanged));
    EXPECT_TRUE(host.calls.empty());

    world.bus.Unplug(world.ids[1]);
    EXPECT_TRUE(connection.OnDeviceChange(0x8000));  // another kind of event: ignored
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(connection.OnDeviceChange(kDeviceNodesChanged));
    EXPECT_EQ(host.calls.front(), "StopStreams");
    EXPECT_EQ(host.calls.back(), "ConnectionChanged");
    EXPECT_EQ(world.state.ChipType, core::kChipVmdB);
    EXPECT_EQ(connection.RememberedDeviceCount(), 1);
}

TEST_F(DiscoveryTest, TheOpenBoardPulledAndPluggedBackBeforeTheEventIsConnectedAgain) {
    world.PlugBoard();
    ASSERT_TRUE(connection.Connect());
    host.calls.clear();

    // Both changes come before the window handles the first event: the count is as it was.
    const sim::DeviceId again = world.bus.Replug(world.ids[0]);
    connection.OnDeviceChange(kDeviceNodesChanged);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "StopStreams");
    EXPECT_EQ(host.calls.back(), "ConnectionChanged");
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_FALSE(device.Gone());

    // The second event finds the new handle alive and changes nothing.
    host.calls.clear();
    connection.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_TRUE(host.calls.empty());
    protocol.SendRegisterBlock();
    EXPECT_EQ(world.CommandsSent(again).back().size(), 34u);
}

TEST_F(DiscoveryTest, UnplugDuringATransferFailsItAndTheNextSearchFindsNothing) {
    world.PlugBoard();
    ASSERT_TRUE(connection.Connect());
    world.state.ChipType = core::kChipVmdA;
    ASSERT_TRUE(world.bus.HoldEndpoint(world.ids[0], sim::kReplyEndpoint));

    std::thread ui([&] { protocol.SendRegisterBlock(); });
    ASSERT_TRUE(
        world.bus.WaitUntilHeld(world.ids[0], sim::kReplyEndpoint, std::chrono::seconds(10)));
    world.bus.Unplug(world.ids[0]);
    ui.join();

    const auto entries = world.bus.Trace().Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().status, TransferStatus::NoDevice);
    EXPECT_TRUE(world.messages.Texts().empty());

    connection.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.ConnectionLine(), "USB Device Not Found");
    EXPECT_EQ(protocol.Endpoints().command, nullptr);
}

TEST_F(DiscoveryTest, TheSearchTellsWhatItCouldNotOpenAndWhy) {
    world.PlugBoard({.accessDenied = true});
    world.PlugBoard({.heldElsewhere = true});
    world.PlugBoard({.firmware = sim::Firmware::Old, .heldElsewhere = true});
    world.PlugBoard({.firmware = sim::Firmware::Old});
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(connection.LastSearch().denied, 1);
    EXPECT_EQ(connection.LastSearch().heldElsewhere, 2);
    EXPECT_TRUE(connection.LastSearch().oldBoardSeen);

    world.bus.Unplug(world.ids[3]);
    world.PlugBoard();
    EXPECT_TRUE(connection.Connect());
    EXPECT_FALSE(connection.LastSearch().oldBoardSeen);
}

TEST(Discovery, AConnectionThatKeepsRegistersProbesLateChipsWithoutChangingThem) {
    testing::BoardWorld world;
    BoardSession connection{
        {world.bus, world.state, world.time, world.messages, ProbeAftermath::PreviousValues}};
    const auto board = world.PlugBoard({.dac = sim::DacKind::VmdB, .answerFromProbe = 2});

    ASSERT_TRUE(connection.Connect());
    EXPECT_EQ(world.state.ChipType, core::kChipUnknown);
    connection.ProbeChipAgain();
    EXPECT_EQ(world.state.ChipType, core::kChipVmdB);
    EXPECT_EQ(board->DacRegisterContents(), sim::DacRegisters{});
}

TEST_F(DiscoveryTest, DeniedAccessIsToldOncePerArrival) {
    const auto denied = world.PlugBoard({.accessDenied = true});
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(world.messages.Texts(), std::vector<std::string>{kNoPermissionText});

    world.PlugBoard({.firmware = sim::Firmware::Old});
    connection.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_EQ(world.messages.Texts().size(), 1u);

    world.bus.Unplug(world.ids[0]);
    connection.OnDeviceChange(kDeviceNodesChanged);
    world.bus.Plug(denied);
    connection.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_EQ(world.messages.Texts().size(), 2u);
}

}  // namespace
}  // namespace velmor8::session
