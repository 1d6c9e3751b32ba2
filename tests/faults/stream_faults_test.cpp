// Faults while a tone streams: the cable pulled in one of the clock sequence's waits, and
// in the middle of a 192 kHz stream. Both start from the main window's "Stream Tone".
#include <gtest/gtest.h>

#include <vector>

#include "core/control_values.h"
#include "tests/faults/fault_world.h"

namespace velmor8::testing {
namespace {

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
        world.ExpectStreamEnded();
        world.ExpectNoBoard();
        EXPECT_EQ(world.state.RegisterImage, expected);
        EXPECT_TRUE(world.view.IsEnabled(core::IDC_FIRMWARE));
        world.ExpectTheBoardStreamsAgain(expected);
    }
}

TEST(StreamFaults, UnplugDuringA192kHzStream) {
    FaultWorld world;
    world.Start();
    world.controller->OnStreamTone();
    world.tone->SelectRate(k192kToneIndex);
    ASSERT_TRUE(world.PlaysAt(192000));
    const core::RegisterImage image = world.state.RegisterImage;

    world.UnplugBoard();
    EXPECT_TRUE(WaitFor([&] { return world.streamState.SenderFinished.IsSet(); }));
    world.DeliverDeviceChanges();
    world.ExpectStreamEnded();
    world.ExpectNoBoard();
    EXPECT_EQ(world.state.RegisterImage, image);
    EXPECT_TRUE(world.messages.Texts().empty());
    world.ExpectTheBoardStreamsAgain(image);
}

}  // namespace
}  // namespace velmor8::testing
