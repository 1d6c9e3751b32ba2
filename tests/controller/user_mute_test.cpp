// A user who has muted the DACs finds them muted on the board whatever the program does
// meanwhile: at start-up, after any preset and after "Stream Audio". Only unchecking the box
// unmutes them, and then at the level the trims say, never at 0 dB.
#include <gtest/gtest.h>

#include "control/controller.h"
#include "core/control_values.h"
#include "core/main_window_ids.h"
#include "tests/controller/controller_world.h"

namespace velmor8::control {
namespace {

using namespace core;

using testing::Bytes;
using testing::ControllerWorld;

constexpr std::array<int, kChannelCount> kStoredTrims{0, 9, 40, 128, 192, 224, 255, 256};
constexpr std::array<std::int8_t, kChannelCount> kBoardOffsets{4, -3, 0, 2, 0, 1, 0, -1};
constexpr int kMuteAllOffset = 3 + 2 * kModeControl1;

// The user quit with "Mute DAC's" checked: register 10 was stored with MuteAll set.
void StoreMutedSettings(ControllerWorld& world) {
    persist::ConfigRecord record;
    record.TrimPosition = kStoredTrims;
    record.Registers = {0x68, 0x04, 0x0F, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x78};
    world.SaveSettings(record);
}

// What registers 0 to 7 must hold for the stored trims on this board, as the DAC holds them.
std::array<std::uint8_t, kChannelCount> StoredTrimVolumes() {
    std::array<std::uint8_t, kChannelCount> volumes{};
    for (int k = 0; k < kChannelCount; ++k)
        volumes[k] = static_cast<std::uint8_t>(VolumeRegister(kStoredTrims[k], kBoardOffsets[k]));
    return volumes;
}

std::array<std::uint8_t, kChannelCount> BoardVolumes(const sim::BoardFirmware& board) {
    const sim::DacRegisters registers = board.DacRegisterContents();
    std::array<std::uint8_t, kChannelCount> volumes{};
    std::copy_n(registers.begin(), kChannelCount, volumes.begin());
    return volumes;
}

// Every register block the board has ever received kept MuteAll set, and the DAC is muted.
void ExpectNeverUnmuted(ControllerWorld& world, const sim::BoardFirmware& board) {
    const std::vector<Bytes> blocks = world.BlocksSent();
    ASSERT_FALSE(blocks.empty());
    for (std::size_t n = 0; n < blocks.size(); ++n)
        EXPECT_EQ(blocks[n][kMuteAllOffset] & 1, 1) << "block " << n;
    EXPECT_EQ(board.DacRegisterContents()[kModeControl1] & 1, 1);
    EXPECT_TRUE(world.view.IsChecked(IDC_MUTE_DACS));
}

TEST(UserMuteOnTheBoard, AStoredMuteStartsMutedWithTheTrimsVolumesOnTheBoard) {
    struct Case {
        const char* name;
        int answerFromProbe;
        int ticks;  // detect-timer ticks until the chip has answered
    };
    for (const Case& c : {Case{"chip answers at once", 1, 0}, Case{"chip answers late", 3, 2}}) {
        SCOPED_TRACE(c.name);
        ControllerWorld world;
        StoreMutedSettings(world);
        const auto board =
            world.board.PlugBoard({.answerFromProbe = c.answerFromProbe, .offsets = kBoardOffsets});
        world.Start();
        for (int tick = 0; tick < c.ticks; ++tick)
            world.controller->OnTimer();

        ExpectNeverUnmuted(world, *board);
        EXPECT_EQ(BoardVolumes(*board), StoredTrimVolumes());
    }
}

TEST(UserMuteOnTheBoard, EveryPresetLeavesTheDacsMutedUntilTheUserUnmutes) {
    struct Case {
        Preset preset;
        sim::DacKind dac;
        int modeControl1;  // the preset's register 10, muted
    };
    const Case cases[] = {
        {Preset::Default, sim::DacKind::VmdA, 0x0F},
        {Preset::Default2Ch, sim::DacKind::VmdA, 0x0F},
        {Preset::DsdDefaults, sim::DacKind::VmdA, 0x0F},
        {Preset::Default, sim::DacKind::VmdB, 0x07},
        {Preset::Default2Ch, sim::DacKind::VmdB, 0x07},
        {Preset::DsdDefaults, sim::DacKind::VmdB, 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "preset " << static_cast<int>(c.preset) << " on "
                                          << (c.dac == sim::DacKind::VmdB ? "VMD-B" : "VMD-A"));
        ControllerWorld world;
        StoreMutedSettings(world);
        const auto board = world.board.PlugBoard({.dac = c.dac, .offsets = kBoardOffsets});
        world.Start();

        world.controller->OnPreset(c.preset);
        ExpectNeverUnmuted(world, *board);
        EXPECT_EQ(board->DacRegisterContents()[kModeControl1], c.modeControl1);
        // Muted, the volume registers keep what the trims gave them before the slide.
        EXPECT_EQ(BoardVolumes(*board), StoredTrimVolumes());

        world.view.SetChecked(IDC_MUTE_DACS, false);
        world.controller->OnMuteDacs();
        EXPECT_EQ(board->DacRegisterContents()[kModeControl1], c.modeControl1 & ~1);
        EXPECT_EQ(BoardVolumes(*board), (std::array<std::uint8_t, kChannelCount>{
                                            255, 255, 255, 255, 255, 255, 255, 255}));
    }
}

TEST(UserMuteOnTheBoard, StreamAudioSwitchesToLeftJustifiedInputStillMuted) {
    ControllerWorld world;
    StoreMutedSettings(world);
    const auto board = world.board.PlugBoard({.offsets = kBoardOffsets});
    world.Start();

    world.controller->OnStreamAudio();
    EXPECT_EQ(world.log.back(), "OpenPlaylist");
    ExpectNeverUnmuted(world, *board);
    EXPECT_EQ(board->DacRegisterContents()[kModeControl1], 0x1F);
    EXPECT_EQ(BoardVolumes(*board), StoredTrimVolumes());
}

}  // namespace
}  // namespace velmor8::control
