// The rule between a settings file and a board, which the window's start and the tool's load
// and save all follow: what a record puts into the image, and the record of what a board holds.
#include "session/settings_image.h"

#include <gtest/gtest.h>

#include "core/control_values.h"
#include "core/user_mute.h"

namespace velmor8::session {
namespace {

persist::ConfigRecord Record(std::array<int, 8> trims, bool lockAll,
                             std::array<bool, 4> pairs = {}) {
    persist::ConfigRecord record;
    record.TrimPosition = trims;
    record.Registers = {0xE8, 0x04, 0x1F, 0x9D, 0x23, 0x0F, 0x03, 0x50, 0x78};
    record.LockAllState = lockAll;
    record.GroupLock = pairs;
    return record;
}

TEST(SettingsImage, TrimsSavedAllLockedMeetAtTheirAverageAndLockedPairsStayAsStored) {
    struct Case {
        persist::ConfigRecord record;
        std::array<int, 8> trims;
    };
    const Case cases[] = {
        {Record({0, 256, 0, 256, 0, 256, 0, 256}, true), {128, 128, 128, 128, 128, 128, 128, 128}},
        // The average truncates, as the lock animation's does.
        {Record({0, 1, 0, 0, 0, 0, 0, 0}, true), {0, 0, 0, 0, 0, 0, 0, 0}},
        {Record({10, 20, 30, 40, 50, 60, 70, 80}, false, {true, true, true, true}),
         {10, 20, 30, 40, 50, 60, 70, 80}},
    };
    for (const Case& c : cases) {
        core::ControlState state;
        TakeSettingsRecord(state, c.record);
        EXPECT_EQ(state.TrimPosition, c.trims);
        for (std::size_t i = 0; i < c.record.Registers.size(); ++i)
            EXPECT_EQ(state.RegisterImage[8 + i], c.record.Registers[i]) << i;
    }
}

TEST(SettingsImage, TheWindowSlidesLockedTrimsItselfAndOnlyThose) {
    core::ControlState state;
    int slides = 0;
    const auto slide = [&] {
        ++slides;
        // The window's animation starts from the trims as stored.
        EXPECT_EQ(state.TrimPosition[1], 256);
        state.TrimPosition.fill(128);
    };
    TakeSettingsRecord(state, Record({0, 256, 0, 256, 0, 256, 0, 256}, true), slide);
    TakeSettingsRecord(state, Record({0, 256, 0, 256, 0, 256, 0, 256}, false), slide);
    EXPECT_EQ(slides, 1);
}

TEST(SettingsImage, OnABoardTheVolumesFollowTheTrimsWithItsOffsetsMutedOrNot) {
    core::ControlState state;
    state.ChannelOffset = {4, -3, 0, 0, 0, 0, 0, 0};
    const persist::ConfigRecord muted = Record({128, 128, 0, 256, 0, 0, 0, 0}, false);
    ApplySettingsImage(state, muted);
    EXPECT_TRUE(core::UserMuted(state.RegisterImage));  // the file's MuteAll (0x1F)
    for (int k = 0; k < core::kChannelCount; ++k) {
        EXPECT_EQ(state.RegisterImage[k],
                  core::VolumeRegister(muted.TrimPosition[k], state.ChannelOffset[k]))
            << k;
    }
    EXPECT_NE(state.RegisterImage[0], state.RegisterImage[1]);  // the offsets tell
}

TEST(SettingsImage, ABoardsStateIsSavedAsTheLowestSliderPositionsWithTheFilesOwnFlagsKept) {
    core::ControlState board;
    board.ChipType = core::kChipVmdA;
    board.ChannelOffset = {4, 0, 0, 0, 0, 0, 0, 0};
    ApplySettingsImage(board, Record({109, 128, 128, 128, 128, 128, 128, 128}, false));
    board.RegisterImage[16] = 0x11;  // a VMD-A has no register 16 to save
    persist::ConfigRecord kept;
    kept.AdvancedMode = true;
    kept.SuppressSerialNote = true;
    kept.Registers[8] = 0x78;

    const BoardRecord saved = RecordOfBoard(board, kept);
    EXPECT_TRUE(saved.nearest.empty());
    EXPECT_EQ(saved.record.TrimPosition[0], 109);  // -10 dB with offset 4, from 109 on
    EXPECT_TRUE(saved.record.AdvancedMode);
    EXPECT_TRUE(saved.record.SuppressSerialNote);
    EXPECT_EQ(saved.record.Registers[2], 0x1F);
    EXPECT_EQ(saved.record.Registers[8], 0x78);
    EXPECT_FALSE(saved.record.LockAllState);  // unequal trims are not saved locked

    // Put back, the record gives the board the same registers.
    core::ControlState again;
    again.ChannelOffset = board.ChannelOffset;
    ApplySettingsImage(again, saved.record);
    for (int reg = 0; reg < core::RegistersSent(core::kChipVmdA); ++reg)
        EXPECT_EQ(again.RegisterImage[reg] & 0xFF, board.RegisterImage[reg] & 0xFF) << reg;
}

TEST(SettingsImage, AVolumeNoSliderGivesIsSavedAsTheNearestWithANoteAndEqualTrimsAsLocked) {
    core::ControlState board;
    board.ChipType = core::kChipVmdB;
    for (int k = 0; k < core::kChannelCount; ++k)
        board.RegisterImage[k] = 20;
    board.RegisterImage[16] = 0x11;
    // Above -2 dB, offset 4 has no slider position.
    board.ChannelOffset = {4, 0, 0, 0, 0, 0, 0, 0};
    board.RegisterImage[0] = 2;
    const BoardRecord saved = RecordOfBoard(board, {});
    ASSERT_EQ(saved.nearest.size(), 1u);
    EXPECT_EQ(saved.nearest[0].channel, 0);
    EXPECT_EQ(NearestTrimText(saved.nearest[0]),
              "channel 1 is at -1.0dB, which no slider position gives; the file keeps the "
              "nearest, -2.0dB");
    EXPECT_EQ(saved.record.Registers[8], 0x11);

    board.ChannelOffset[0] = 0;
    board.RegisterImage[0] = 20;
    const BoardRecord equal = RecordOfBoard(board, {});
    EXPECT_TRUE(equal.record.LockAllState);
    EXPECT_EQ(equal.record.GroupLock, (std::array<bool, 4>{true, true, true, true}));
}

}  // namespace
}  // namespace velmor8::session
