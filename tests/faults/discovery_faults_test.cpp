// Faults while the program finds its board: the cable pulled during the chip probe, and a
// device count that flaps faster than the window handles its events.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/fx2_bridge.h"
#include "tests/faults/fault_world.h"

namespace velmor8::testing {
namespace {

TEST(DiscoveryFaults, UnplugDuringTheChipProbe) {
    FaultWorld world;
    world.UnplugBoard();
    world.Start();
    world.ExpectNoBoard();
    const core::RegisterImage image = world.state.RegisterImage;

    // The board arrives, and its cable comes out while the program waits for the probe's
    // answer: the reply read after the offsets' one.
    world.stand->KeepTransfer(sim::kReplyEndpoint, 2);
    world.PlugBoard();
    std::thread window([&] { world.DeliverOneDeviceChange(); });
    const bool kept = world.stand->WaitUntilKept(kPatience);
    world.UnplugBoard();
    window.join();
    ASSERT_TRUE(kept);

    // All the program knows yet is that no DAC answered; the unplug's event is still queued.
    EXPECT_EQ(world.view.Text(core::IDC_STATUS_LINE), kDetectingLine);
    EXPECT_EQ(world.view.m_timerPeriod, 200);
    for (int id : kBoardControlSample)
        EXPECT_FALSE(world.view.IsEnabled(id)) << id;
    world.controller->OnTimer();  // a tick before the event: the probe fails at once
    EXPECT_EQ(world.view.Text(core::IDC_STATUS_LINE), kDetectingLine);
    EXPECT_TRUE(world.BlocksSince(0).empty());

    world.DeliverDeviceChanges();
    world.ExpectNoBoard();
    EXPECT_EQ(world.state.RegisterImage, image);
    EXPECT_TRUE(world.messages.Texts().empty());

    world.ExpectTheBoardComesBackWith(image);
    world.ExpectAChangeGoesThrough(170);
    world.ExpectSettingsIntactAfterShutdown();
}

TEST(DiscoveryFaults, ADeviceCountThatFlaps) {
    FaultWorld world;
    world.Start();
    // Another device of ours that comes and goes beside the board: a blank bridge.
    const auto other = std::make_shared<sim::Fx2Bridge>(sim::BridgeOptions{.eeprom = std::nullopt});
    sim::DeviceId otherId = 0;

    // Each burst: the changes on the bus ('u'/'p' the board out and in, 'x'/'o' the other
    // device out and in), all before the window handles the first of their events.
    struct Burst {
        const char* changes;
        bool boardThere;
        std::size_t blocks;  // the one block of a new connection, or none
    };
    const Burst bursts[] = {
        {"up", true, 1},          // pulled and plugged back in before the window looked
        {"upupupupup", true, 1},  // a loose plug, ending in
        {"ox", true, 0},          // the other device comes and goes: the board is left alone
        {"u", false, 0},          // pulled
        {"pupu", false, 0},       // a loose plug while away, ending out
        {"o", false, 0},          // only the other device arrives
        {"p", true, 1},           // the board is back
        {"xupo", true, 1},        // the same count again, but not the same board handle
        {"ux", false, 0},         // everything goes
        {"p", true, 1},           // and the board is back once more
    };
    int position = 100;
    bool blankBridgeThere = false;
    for (const Burst& burst : bursts) {
        for (const char change : std::string_view(burst.changes)) {
            if (change == 'o' || change == 'x')
                blankBridgeThere = change == 'o';
        }
        SCOPED_TRACE(burst.changes);
        const core::RegisterImage image = world.state.RegisterImage;
        const std::size_t mark = world.TraceMark();
        world.ChangeBus(burst.changes, other, otherId);
        EXPECT_EQ(world.QueuedDeviceChanges(), static_cast<int>(std::string(burst.changes).size()));

        world.DeliverDeviceChanges();
        EXPECT_EQ(world.state.RegisterImage, image);
        EXPECT_EQ(world.BlocksSince(mark).size(), burst.blocks);
        if (burst.boardThere) {
            world.ExpectBoardWithKnownDac();
            world.ExpectDacHoldsTheImage();
            world.ExpectAChangeGoesThrough(position += 7);
        } else {
            // Without the board, the blank bridge beside it is worth a word.
            world.ExpectNoBoard(blankBridgeThere ? link::kBlankBridgeText : kNoBoardLine);
        }
    }
    EXPECT_TRUE(world.messages.Texts().empty());
    EXPECT_EQ(world.view.m_oldFirmwarePosts, 0);
    world.ExpectSettingsIntactAfterShutdown();
}

}  // namespace
}  // namespace velmor8::testing
