#include "core/lock_trims_animation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmor8::core {

std::optional<LockTrimsAnimation> PlanLockTrimsAnimation(std::span<const int> positions,
                                                         std::optional<int> explicitTarget) {
    LockTrimsAnimation animation;
    if (explicitTarget) {
        animation.target = *explicitTarget;
    } else {
        if (positions.empty() || std::all_of(positions.begin(), positions.end(),
                                             [&](int p) { return p == positions.front(); })) {
            return std::nullopt;
        }
        const int sum = std::accumulate(positions.begin(), positions.end(), 0);
        animation.target = sum / static_cast<int>(positions.size());
    }

    std::vector<int> halfDistance(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        halfDistance[k] = (animation.target - positions[k]) / 2;
    }

    // The path eases out from the start toward start + 2 * half distance. The constant is
    // 3.14 rather than pi, so the last frame stops a step or two short and the final snap
    // to the target finishes the move.
    animation.frames.reserve(kLockTrimsFrames);
    for (int n = 0; n < kLockTrimsFrames; ++n) {
        const double c = std::cos(n / 30.0 * 3.14);
        std::vector<int> frame(positions.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            frame[k] =
                positions[k] + halfDistance[k] - static_cast<int>(std::trunc(halfDistance[k] * c));
        }
        animation.frames.push_back(std::move(frame));
    }
    return animation;
}

}  // namespace velmor8::core
