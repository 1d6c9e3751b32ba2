#include "core/lock_trims_animation.h"

#include <gtest/gtest.h>

#include <array>

namespace velmor8::core {
namespace {

// Every frame of one slide, worked out from the rule: target 127, half distances 63
// and -64, and frame n at o + d - trunc(d * cos(n / 30 * 3.14)).
TEST(LockTrimsAnimation, ZeroAnd255MeetAt127FrameByFrame) {
    const std::array<int, 2> start{0, 255};
    const auto animation = PlanLockTrimsAnimation(start, std::nullopt);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, 127);
    const std::vector<std::vector<int>> frames{
        {0, 255},   {1, 254},   {2, 253},   {4, 251},   {6, 249},   {9, 246},
        {13, 242},  {17, 238},  {21, 233},  {26, 228},  {32, 223},  {38, 217},
        {44, 210},  {50, 204},  {57, 197},  {63, 191},  {69, 185},  {76, 178},
        {82, 172},  {88, 166},  {94, 160},  {99, 154},  {105, 149}, {109, 144},
        {113, 140}, {117, 136}, {120, 133}, {122, 131}, {124, 129}, {125, 128},
    };
    EXPECT_EQ(animation->frames, frames);
}

TEST(LockTrimsAnimation, NeighboursOnlyMoveAtTheSnap) {
    const std::array<int, 2> start{100, 101};
    const auto animation = PlanLockTrimsAnimation(start, std::nullopt);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, 100);
    for (const auto& frame : animation->frames)
        EXPECT_EQ(frame, (std::vector<int>{100, 101}));
}

TEST(LockTrimsAnimation, TenAnd21SettleAt15) {
    const std::array<int, 2> start{10, 21};
    const auto animation = PlanLockTrimsAnimation(start, std::nullopt);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, 15);
}

TEST(LockTrimsAnimation, EqualPositionsMoveNothingWhenAveraging) {
    const std::array<int, 8> start{40, 40, 40, 40, 40, 40, 40, 40};
    EXPECT_FALSE(PlanLockTrimsAnimation(start, std::nullopt).has_value());
}

TEST(LockTrimsAnimation, ExplicitTargetAlwaysRunsAllFrames) {
    const std::array<int, 8> start{256, 256, 256, 256, 256, 256, 256, 256};
    const auto animation = PlanLockTrimsAnimation(start, 256);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, 256);
    EXPECT_EQ(animation->frames.size(), 30u);
}

TEST(LockTrimsAnimation, EveryFrameStaysBetweenStartAndTarget) {
    const std::array<int, 8> start{0, 256, 13, 200, 77, 77, 255, 1};
    const auto animation = PlanLockTrimsAnimation(start, std::nullopt);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, (0 + 256 + 13 + 200 + 77 + 77 + 255 + 1) / 8);
    for (const auto& frame : animation->frames) {
        for (std::size_t k = 0; k < start.size(); ++k) {
            EXPECT_GE(frame[k], std::min(start[k], animation->target));
            EXPECT_LE(frame[k], std::max(start[k], animation->target));
        }
    }
}

}  // namespace
}  // namespace velmor8::core
