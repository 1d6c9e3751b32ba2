#include "core/lock_trims_animation.h"

#include <gtest/gtest.h>

#include <array>

namespace velmor8::core {
namespace {

TEST(LockTrimsAnimation, ZeroAnd255MeetAt127) {
    const std::array<int, 2> start{0, 255};
    const auto animation = PlanLockTrimsAnimation(start, std::nullopt);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, 127);
    ASSERT_EQ(animation->frames.size(), 30u);
    EXPECT_EQ(animation->frames.front(), (std::vector<int>{0, 255}));
    EXPECT_EQ(animation->frames.back(), (std::vector<int>{125, 128}));
}

TEST(LockTrimsAnimation, NeighboursOnlyMoveAtTheSnap) {
    const std::array<int, 2> start{100, 101};
    const auto animation = PlanLockTrimsAnimation(start, std::nullopt);
    ASSERT_TRUE(animation.has_value());
    EXPECT_EQ(animation->target, 100);
    for (const auto& frame : animation->frames) EXPECT_EQ(frame, (std::vector<int>{100, 101}));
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
