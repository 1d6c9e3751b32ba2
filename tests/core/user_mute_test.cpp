#include "core/user_mute.h"

#include <gtest/gtest.h>

#include "core/control_values.h"

namespace velmor8::core {
namespace {

TEST(UserMute, MutingKeepsTheVolumesAndUnmutingRecomputesThem) {
    ControlState state;
    state.TrimPosition = {0, 9, 128, 192, 224, 255, 256, 0};
    state.ChannelOffset = {0, 0, 0, 0, 0, 0, 0, 4};
    state.RegisterImage.fill(0x33);
    state.RegisterImage[kModeControl1] = 0x1E;

    SetUserMute(state, true);
    EXPECT_TRUE(UserMuted(state.RegisterImage));
    EXPECT_EQ(state.RegisterImage[kModeControl1], 0x1F);
    for (int k = 0; k < kChannelCount; ++k)
        EXPECT_EQ(state.RegisterImage[k], 0x33) << k;

    SetUserMute(state, false);
    EXPECT_FALSE(UserMuted(state.RegisterImage));
    EXPECT_EQ(state.RegisterImage[kModeControl1], 0x1E);
    const std::array<int, kChannelCount> volumes{0, 1, 20, 40, 60, 160, 255, 4};
    for (int k = 0; k < kChannelCount; ++k)
        EXPECT_EQ(state.RegisterImage[k], volumes[k]) << k;
}

TEST(UserMute, AChangeMutesForAMomentAndGivesTheUsersChoiceBack) {
    struct Case {
        int before;
        int during;
        int after;
    };
    // Only the low byte is register content: the AND drops whatever lies above it.
    for (const Case& c :
         {Case{0x1E, 0x1F, 0x1E}, Case{0x1F, 0x1F, 0x1F}, Case{0x10E, 0x0F, 0x0E}}) {
        RegisterImage image{};
        image[kModeControl1] = c.before;
        const bool userMuted = BeginChangeMute(image);
        EXPECT_EQ(image[kModeControl1], c.during) << c.before;
        EndChangeMute(image, userMuted);
        EXPECT_EQ(image[kModeControl1], c.after) << c.before;
    }
}

}  // namespace
}  // namespace velmor8::core
