#include "session/settings_image.h"

#include <algorithm>
#include <cstdlib>

#include "core/control_values.h"
#include "core/lock_trims_animation.h"
#include "core/status_texts.h"

namespace velmor8::session {
namespace {

constexpr std::size_t kStoredFirst = core::kAutomuteLevel;  // registers 8 to 16 are stored

int VolumeAt(int position, int offset) {
    return core::VolumeRegister(position, offset) & 0xFF;
}

}  // namespace

void TakeSettingsRecord(core::ControlState& state, const persist::ConfigRecord& record,
                        const std::function<void()>& lockAllTrims) {
    state.TrimPosition = record.TrimPosition;
    for (std::size_t i = 0; i < record.Registers.size(); ++i)
        state.RegisterImage[kStoredFirst + i] = record.Registers[i];
    if (!record.LockAllState)
        return;
    if (lockAllTrims) {
        lockAllTrims();
    } else if (const auto averaged =
                   core::PlanLockTrimsAnimation(state.TrimPosition, std::nullopt)) {
        state.TrimPosition.fill(averaged->target);
    }
}

void ApplySettingsImage(core::ControlState& state, const persist::ConfigRecord& record) {
    TakeSettingsRecord(state, record);
    core::ComputeVolumeRegisters(state);
}

BoardRecord RecordOfBoard(const core::ControlState& state, const persist::ConfigRecord& kept) {
    BoardRecord saved{kept, {}};
    persist::ConfigRecord& record = saved.record;
    for (int k = 0; k < core::kChannelCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const int volume = state.RegisterImage[at] & 0xFF;
        const int offset = state.ChannelOffset[at];
        if (const std::optional<int> position = core::TrimPositionFor(volume, offset)) {
            record.TrimPosition[at] = *position;
            continue;
        }
        int best = core::kTrimBottom;
        for (int position = core::kTrimBottom; position >= 0; --position) {
            if (std::abs(VolumeAt(position, offset) - volume) <
                std::abs(VolumeAt(best, offset) - volume))
                best = position;
        }
        record.TrimPosition[at] = best;
        saved.nearest.push_back({k, volume, best, VolumeAt(best, offset)});
    }
    for (std::size_t i = 0; i < record.Registers.size(); ++i) {
        const std::size_t reg = kStoredFirst + i;
        if (static_cast<int>(reg) < core::RegistersSent(state.ChipType))
            record.Registers[i] = static_cast<std::uint8_t>(state.RegisterImage[reg] & 0xFF);
    }
    const bool equal = std::all_of(record.TrimPosition.begin(), record.TrimPosition.end(),
                                   [&](int trim) { return trim == record.TrimPosition[0]; });
    record.LockAllState = equal;
    record.GroupLock.fill(equal);
    return saved;
}

std::string NearestTrimText(const NearestTrim& nearest) {
    return "channel " + std::to_string(nearest.channel + 1) + " is at " +
           core::VolumeLabel(nearest.volume) +
           ", which no slider position gives; the file keeps the nearest, " +
           core::VolumeLabel(nearest.keptVolume);
}

}  // namespace velmor8::session
