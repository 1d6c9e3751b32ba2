#include "core/presets.h"

#include <optional>

#include "core/user_mute.h"

namespace velmor8::core {
namespace {

// Registers 10 to 15, and register 16 where the column writes it.
struct PresetColumn {
    std::array<int, 6> modeToQuantizer;
    std::optional<int> volumeConfig;
};

struct PresetRow {
    PresetColumn otherChips;
    PresetColumn vmdB;
};

constexpr PresetRow kDefault{{{0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00}, std::nullopt},
                             {{0x06, 0x05, 0x00, 0x00, 0x01, 0x00}, 0x78}};
constexpr PresetRow kDefault2Ch{{{0x0E, 0x95, 0x20, 0x33, 0xF3, 0x00}, std::nullopt},
                                {{0x06, 0x05, 0x00, 0x00, 0x01, 0x00}, 0xF8}};
constexpr PresetRow kDsdDefaults{{{0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00}, std::nullopt},
                                 {{0x06, 0x05, 0x00, 0x00, 0x01, 0x00}, 0xF8}};

constexpr const PresetRow& RowOf(Preset preset) {
    switch (preset) {
        case Preset::Default2Ch:
            return kDefault2Ch;
        case Preset::DsdDefaults:
            return kDsdDefaults;
        case Preset::Default:
            break;
    }
    return kDefault;
}

}  // namespace

void ApplyPresetRegisters(ControlState& state, Preset preset, bool userMuted) {
    state.TrimPosition.fill(kTrimBottom);
    state.RegisterImage[kAutomuteLevel] = 0x68;  // S/PDIF off, threshold -104 dB
    state.RegisterImage[kAutomuteTime] = 0x04;
    const PresetRow& row = RowOf(preset);
    const PresetColumn& column = state.ChipType == kChipVmdB ? row.vmdB : row.otherChips;
    for (std::size_t i = 0; i < column.modeToQuantizer.size(); ++i) {
        state.RegisterImage[kModeControl1 + i] = column.modeToQuantizer[i];
    }
    if (column.volumeConfig)
        state.RegisterImage[kVolumeConfig] = *column.volumeConfig;
    KeepUserMute(state.RegisterImage, userMuted);
}

}  // namespace velmor8::core
