// The board session on the emulated bus: finding, opening and probing the board, keeping up
// with devices that come and go, and what its observers are told.
#include "session/board_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "sim/fx2_bridge.h"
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

TEST_F(DiscoveryTest, ABlankBridgeIsNamedInTheConnectionLineUntilABoardIsThere) {
    const sim::DeviceId blank = world.bus.Plug(
        std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{.eeprom = std::nullopt}));
    EXPECT_FALSE(connection.Connect());
    EXPECT_TRUE(connection.LastSearch().blankBridgeSeen);
    EXPECT_EQ(connection.ConnectionLine(), link::kBlankBridgeText);
    EXPECT_EQ(host.Count("OldFirmwareFound"), 0) << "a blank bridge asks no question";

    world.PlugBoard();
    ASSERT_TRUE(connection.Connect());
    EXPECT_EQ(connection.ConnectionLine(), "USB Connection Established, DAC VMD-A");

    world.bus.Unplug(world.ids[0]);
    world.bus.Unplug(blank);
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(connection.ConnectionLine(), "USB Device Not Found");
}

// A board whose transfer runs out its whole give-up time, here while the session waits for a
// late DAC: that one give-up, and nothing more reaches the board; the observers stop the probe
// timer and show the connection as it is now. Plugged in again, it connects anew.
TEST_F(DiscoveryTest, ABoardThatStopsAnsweringIsSentNothingMoreUntilItIsLookedForAgain) {
    world.PlugBoard({.answerFromProbe = 3});
    ASSERT_TRUE(connection.Connect());
    ASSERT_TRUE(host.probing);
    ASSERT_TRUE(world.bus.FreezeEndpoint(world.ids[0], sim::kReplyEndpoint));
    host.calls.clear();
    connection.ProbeChipAgain();
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_FALSE(connection.Usable());
    EXPECT_TRUE(connection.BoardDoesNotAnswer());
    EXPECT_EQ(connection.ConnectionLine(), link::kNotAnsweringText);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ProbeNotWanted", "ConnectionChanged"}));
    EXPECT_FALSE(host.probing);
    EXPECT_EQ(world.bus.FrozenWaits(world.ids[0]).size(), 1u);

    const std::size_t transfers = world.bus.Trace().Entries().size();
    connection.ProbeChipAgain();
    EXPECT_TRUE(connection.SendRegisterBlock());
    EXPECT_FALSE(connection.ReadRegisters());
    EXPECT_FALSE(connection.WriteRegisters(std::vector<link::RegisterValue>{{10, 1}}).answered);
    EXPECT_FALSE(connection.WaitForDac(2000));
    EXPECT_EQ(world.bus.Trace().Entries().size(), transfers);
    EXPECT_EQ(world.bus.FrozenWaits(world.ids[0]).size(), 1u);

    world.bus.Unplug(world.ids[0]);
    world.PlugBoard();
    connection.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_FALSE(connection.BoardDoesNotAnswer());
    EXPECT_EQ(connection.ConnectionLine(), "USB Connection Established, DAC VMD-A");
}

// Frozen from the start: the search's first transfer is the one give-up, the board is not
// connected and gets no probe, and nobody is told of an arrival or asked for a probe timer.
TEST_F(DiscoveryTest, ABoardThatNeverAnswersCostsTheSearchOneGiveUp) {
    world.PlugBoard();
    ASSERT_TRUE(world.bus.FreezeEndpoint(world.ids[0], sim::kCommandEndpoint));
    EXPECT_FALSE(connection.Connect());
    EXPECT_TRUE(connection.BoardDoesNotAnswer());
    EXPECT_FALSE(connection.OffsetsRead());
    EXPECT_EQ(connection.ConnectionLine(), link::kNotAnsweringText);
    EXPECT_EQ(world.bus.FrozenWaits(world.ids[0]).size(), 1u);
    EXPECT_EQ(world.bus.Trace().Entries().size(), 1u);
    EXPECT_EQ(host.Count("ProbeWanted"), 0);
    EXPECT_EQ(host.Count("BoardRead"), 0);
    EXPECT_TRUE(host.changes.empty());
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

// A session for one board by its name, over the test's world.
struct NamedSession {
    NamedSession(testing::BoardWorld& world, std::string name)
        : session({.usb = world.bus,
                   .state = world.state,
                   .time = world.time,
                   .messages = world.messages,
                   .deviceName = std::move(name)}) {
        session.AddObserver(observer);
    }
    ~NamedSession() { session.RemoveObserver(observer); }

    BoardSession session;
    RecordingObserver observer;
};

std::size_t ControlReads(testing::BoardWorld& world, sim::DeviceId device) {
    std::size_t reads = 0;
    for (const sim::TraceEntry& entry : world.bus.Trace().Entries())
        reads += entry.device == device && entry.endpoint == 0x00 ? 1 : 0;
    return reads;
}

TEST(NamedBoard, ASessionForOneBoardByItsBusPathLeavesTheOthersAlone) {
    testing::BoardWorld world;
    world.PlugBoard();
    world.PlugBoard({.dac = sim::DacKind::VmdB});
    world.PlugBoard();
    NamedSession named(world, "1-2");
    ASSERT_TRUE(named.session.Connect());
    EXPECT_EQ(world.state.ChipType, core::kChipVmdB);
    EXPECT_EQ(named.session.Name().Text(), "1-2");
    EXPECT_EQ(named.session.NamedBusPath(), "1-2");
    EXPECT_EQ(named.session.RememberedDeviceCount(), 3);
    named.session.SendRegisterBlock();
    EXPECT_EQ(world.CommandsSent(world.ids[1]).size(), 3u);  // offsets, probe, block
    EXPECT_TRUE(world.CommandsSent(world.ids[0]).empty());
    EXPECT_TRUE(world.CommandsSent(world.ids[2]).empty());
    // No serial number was asked for: the bus path needs none.
    EXPECT_EQ(ControlReads(world, world.ids[0]) + ControlReads(world, world.ids[1]), 0u);
}

TEST(NamedBoard, ASerialNumberIsAskedOfEachDeviceOfOursAndNamesTheBoardToo) {
    testing::BoardWorld world;
    world.PlugBoard({.serialNumber = "A-0017"});
    world.PlugBoard({.dac = sim::DacKind::VmdB, .serialNumber = "B-0042"});
    NamedSession named(world, "B-0042");
    ASSERT_TRUE(named.session.Connect());
    EXPECT_EQ(world.state.ChipType, core::kChipVmdB);
    EXPECT_EQ(named.session.Name().Text(), "1-2 (serial B-0042)");
    EXPECT_EQ(named.observer.changes, std::vector<std::string>{"arrived 1-2 (serial B-0042)"});
    EXPECT_EQ(ControlReads(world, world.ids[0]), 1u);  // its serial number, and nothing else
    EXPECT_TRUE(world.CommandsSent(world.ids[0]).empty());
}

TEST(NamedBoard, ANameNoDeviceHasFindsNothingAndOneWithOldFirmwareTellsSo) {
    testing::BoardWorld world;
    world.PlugBoard();
    world.PlugBoard({.firmware = sim::Firmware::Old});
    NamedSession missing(world, "1-7");
    EXPECT_FALSE(missing.session.Connect());
    EXPECT_TRUE(missing.session.LastSearch().namedMissing);
    EXPECT_EQ(missing.session.NamedBusPath(), "1-7");
    EXPECT_TRUE(missing.session.Name().Empty());

    NamedSession old(world, "1-2");
    EXPECT_FALSE(old.session.Connect());
    EXPECT_FALSE(old.session.LastSearch().namedMissing);
    EXPECT_EQ(old.observer.Count("OldFirmwareFound"), 1);
    EXPECT_EQ(old.session.NamedBusPath(), "1-2");
    // The first board, current and free, is not taken in its place.
    EXPECT_TRUE(world.bus.Trace().Entries().empty());
}

TEST(BoardChanges, ObserversHearABoardArriveLeaveAndComeBackInItsPort) {
    testing::BoardWorld world;
    NamedSession watched(world, "");
    const auto board = world.PlugBoard();
    std::vector<std::string>& changes = watched.observer.changes;
    ASSERT_TRUE(watched.session.Connect());
    EXPECT_EQ(changes, std::vector<std::string>{"arrived 1-1"});

    // Another device beside it: the board is opened again, which is no news.
    world.PlugBoard({.firmware = sim::Firmware::Old});
    watched.session.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_EQ(changes.size(), 1u);

    // A power cycle: the same port, a new device.
    world.ids[0] = world.bus.Replug(world.ids[0]);
    watched.session.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_EQ(changes.back(), "renumerated 1-1");

    world.bus.Unplug(world.ids[0]);
    watched.session.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_EQ(changes.back(), "left 1-1");

    // In another port it is another board.
    world.bus.Plug(board, {3});
    watched.session.OnDeviceChange(kDeviceNodesChanged);
    EXPECT_EQ(changes.back(), "arrived 1-3");
    EXPECT_EQ(changes.size(), 4u);
}

TEST(BoardChanges, EveryPacketThatWritesDacRegistersIsTold) {
    testing::BoardWorld world;
    NamedSession watched(world, "");
    world.PlugBoard();
    ASSERT_TRUE(watched.session.Connect());
    EXPECT_EQ(watched.observer.writes, 1);  // the probe
    watched.session.SendRegisterBlock();
    watched.session.WriteRegisters(std::vector<link::RegisterValue>{{10, 1}});
    watched.session.Protocol().WriteRegister(13, 0x5A);
    watched.session.Protocol().SetBoardSampleRate(48000);  // muted and unmuted around it
    EXPECT_EQ(watched.observer.writes, 6);
    // Reading writes nothing.
    EXPECT_TRUE(watched.session.ReadRegisters());
    watched.session.Protocol().ReadRegister(13, 0);
    EXPECT_EQ(watched.observer.writes, 6);
}

TEST(RegisterWrites, AnEchoThatDiffersNamesTheRegisterButNotTheVolumes) {
    testing::BoardWorld world;
    world.PlugBoard({.echoFaultRegister = 10});
    BoardSession session({world.bus, world.state, world.time, world.messages});
    ASSERT_TRUE(session.Connect());
    const RegisterWrite write =
        session.WriteRegisters(std::vector<link::RegisterValue>{{3, 20}, {10, 0xDF}});
    ASSERT_TRUE(write.answered);
    EXPECT_EQ(RegisterWriteTexts(write),
              std::vector<std::string>{"I2C Transmit Error: register 10 holds 0x20, not 0xDF"});
    EXPECT_EQ(world.state.RegisterImage[10], 0x20);

    world.bus.Unplug(world.ids[0]);
    const RegisterWrite unanswered =
        session.WriteRegisters(std::vector<link::RegisterValue>{{10, 1}});
    EXPECT_FALSE(unanswered.Matched());
    EXPECT_EQ(RegisterWriteTexts(unanswered),
              std::vector<std::string>{"the board did not answer the register write"});
}

}  // namespace
}  // namespace velmor8::session
