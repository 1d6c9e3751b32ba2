// The eased slide that brings a group of volume sliders to one position when their trims
// are locked. Computed here as positions per frame; the controller shows each frame and
// waits between them.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace velmor8::core {

inline constexpr int kLockTrimsFrames = 30;

struct LockTrimsAnimation {
    int target = 0;
    // kLockTrimsFrames frames, each with one position per slider of the group. After the
    // last frame every slider snaps to the target.
    std::vector<std::vector<int>> frames;
};

// With no explicit target the group slides to the average of its positions, and nothing
// moves when they are all equal already (the result is empty). An explicit target always
// gives the full animation.
std::optional<LockTrimsAnimation> PlanLockTrimsAnimation(std::span<const int> positions,
                                                         std::optional<int> explicitTarget);

}  // namespace velmor8::core
