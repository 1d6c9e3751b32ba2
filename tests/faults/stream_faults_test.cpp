// Faults while a tone streams: the cable pulled in one of the clock sequence's waits, and
// in the middle of a 192 kHz stream. Both start from the main window's "Stream Tone".
#include <gtest/gtest.h>

#include <vector>

#include "core/control_values.h"
#include "tests/faults/fault_world.h"

namespace velmor8::testing {
namespace {

constexpr int k192kIndex = 0;  // the tone's rate list, top entry

// The board plays the tone at this rate: a whole ring's worth has gone through.
bool PlaysAt(FaultWorld& world, int rate) {
    return WaitFor([&] {
        const sim::DrainCounts counts = world.sink->Counts();
        return counts.rateHz == rate && counts.transfersCompleted >= stream::kStreamBlockCount;
    });
}

// After the tone's stream has ended for good, nothing of it is left running.
void ExpectStreamEnded(FaultWorld& world) {
    EXPECT_FALSE(world.streamState.ToneRunning.IsSet());
    EXPECT_TRUE(world.streamState.FeederFinished.IsSet());
    EXPECT_TRUE(world.streamState.SenderFinished.IsSet());
    EXPECT_TRUE(world.sink->WaitUntilIdle(
        std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)));
}

// The board plugged in again connects with the image and plays a tone at 192 kHz once more.
void ExpectTheBoardStreamsAgain(FaultWorld& world, const core::RegisterImage& image) {
    world.ExpectTheBoardComesBackWith(image);

    world.controller->OnStreamTone();
    world.tone->SelectRate(k192kIndex);
    EXPECT_TRUE(PlaysAt(world, 192000));
    world.tone->Close();
    ExpectStreamEnded(world);
    world.ExpectAChangeGoesThrough(170);
    world.ExpectSettingsIntactAfterShutdown();
}

TEST(StreamFaults, UnplugDuringAWaitOfTheClockSequence) {
    for (int wait : {1, 2}) {
        SCOPED_TRACE(wait);
        FaultWorld world;
        world.Start();
        // What "Stream Tone" and the opening tone make of the image: serial input, the widest
        // DPLL bandwidth, and the mute around the clock change taken back.
        core::RegisterImage expected = world.state.RegisterImage;
        core::WriteField(expected, core::Field::SpdifSelect, 0);
        core::WriteField(expected, core::Field::DpllBandwidth, 7);

        world.time.During(500, wait, [&] { world.UnplugBoard(); });
        world.controller->OnStreamTone();
        ASSERT_FALSE(world.time.CuePending());
        EXPECT_EQ(world.state.RegisterImage, expected);
        EXPECT_TRUE(world.messages.Texts().empty());
        // The stream began on a board that had gone; its sender ends by itself.
        EXPECT_TRUE(WaitFor([&] { return world.streamState.SenderFinished.IsSet(); }));

        world.DeliverDeviceChanges();
        ExpectStreamEnded(world);
        world.ExpectNoBoard();
        EXPECT_EQ(world.state.RegisterImage, expected);
        EXPECT_TRUE(world.view.IsEnabled(core::IDC_FIRMWARE));
        ExpectTheBoardStreamsAgain(world, expected);
    }
}

TEST(StreamFaults, UnplugDuringA192kHzStream) {
    FaultWorld world;
    world.Start();
    world.controller->OnStreamTone();
    world.tone->SelectRate(k192kIndex);
    ASSERT_TRUE(PlaysAt(world, 192000));
    const core::RegisterImage image = world.state.RegisterImage;

    world.UnplugBoard();
    EXPECT_TRUE(WaitFor([&] { return world.streamState.SenderFinished.IsSet(); }));
    world.DeliverDeviceChanges();
    ExpectStreamEnded(world);
    world.ExpectNoBoard();
    EXPECT_EQ(world.state.RegisterImage, image);
    EXPECT_TRUE(world.messages.Texts().empty());
    ExpectTheBoardStreamsAgain(world, image);
}

}  // namespace
}  // namespace velmor8::testing
