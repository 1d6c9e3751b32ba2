#include "core/presets.h"

#include <gtest/gtest.h>

namespace velmor8::core {
namespace {

ControlState StateWith(int chip, int register16) {
    ControlState state;
    state.ChipType = chip;
    state.RegisterImage.fill(0x5A);
    state.RegisterImage[kVolumeConfig] = register16;
    state.TrimPosition.fill(17);
    return state;
}

TEST(Presets, RegisterTableByChip) {
    struct Case {
        Preset preset;
        int chip;
        std::array<int, 7> registers10to16;
    };
    const Case cases[] = {
        {Preset::Default, kChipUnknown, {0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x42}},
        {Preset::Default, kChipVmdA, {0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x42}},
        {Preset::Default, kChipVmdB, {0x06, 0x05, 0x00, 0x00, 0x01, 0x00, 0x78}},
        {Preset::Default2Ch, kChipVmdA, {0x0E, 0x95, 0x20, 0x33, 0xF3, 0x00, 0x42}},
        {Preset::Default2Ch, kChipVmdB, {0x06, 0x05, 0x00, 0x00, 0x01, 0x00, 0xF8}},
        {Preset::DsdDefaults, kChipVmdA, {0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x42}},
        {Preset::DsdDefaults, kChipVmdB, {0x06, 0x05, 0x00, 0x00, 0x01, 0x00, 0xF8}},
    };
    for (const Case& c : cases) {
        ControlState state = StateWith(c.chip, 0x42);
        ApplyPresetRegisters(state, c.preset, false);
        SCOPED_TRACE(::testing::Message()
                     << "preset " << static_cast<int>(c.preset) << " chip " << c.chip);
        EXPECT_EQ(state.RegisterImage[8], 0x68);
        EXPECT_EQ(state.RegisterImage[9], 0x04);
        for (int r = 10; r <= 16; ++r)
            EXPECT_EQ(state.RegisterImage[r], c.registers10to16[r - 10]) << r;
        for (int r = 0; r <= 7; ++r)
            EXPECT_EQ(state.RegisterImage[r], 0x5A) << "volumes are derived";
        for (int trim : state.TrimPosition)
            EXPECT_EQ(trim, 256);
    }
}

TEST(Presets, MuteAllFollowsTheUserAndNotTheColumn) {
    for (const Preset preset : {Preset::Default, Preset::Default2Ch, Preset::DsdDefaults}) {
        for (const int chip : {kChipVmdA, kChipVmdB}) {
            for (const bool userMuted : {false, true}) {
                ControlState state = StateWith(chip, 0);
                state.RegisterImage[kModeControl1] = userMuted ? 0x1F : 0x1E;
                ApplyPresetRegisters(state, preset, userMuted);
                const int column = chip == kChipVmdB ? 0x06 : 0x0E;
                EXPECT_EQ(state.RegisterImage[kModeControl1], column | (userMuted ? 1 : 0))
                    << static_cast<int>(preset) << " chip " << chip << " muted " << userMuted;
            }
        }
    }
}

}  // namespace
}  // namespace velmor8::core
