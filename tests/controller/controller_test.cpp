/*
 * Runs the controller against a simulated USB board, a fake window, a fake clock and a settings
 * directory, all held by one ControllerWorld per test. A test usually prepares stored settings and
 * plugs a board, calls Start, and then plays the user or the system by calling the controller's
 * On... handlers. Results are read back from the register image, the window's control states, the
 * recorded sleeps and the blocks sent over the bus. Order matters: settings and boards prepared
 * before Start shape the start itself, while later plugging goes unnoticed until OnDeviceChange is
 * called.
 */
#include "control/controller.h"

#include <gtest/gtest.h>

#include "core/control_values.h"
#include "core/main_window_ids.h"
#include "tests/controller/controller_world.h"

namespace velmor8::control {
namespace {

using namespace core;

using testing::Bytes;
using testing::ControllerWorld;

// The trims are all different and average 45, so a test can tell whether they were kept or
// levelled. The nine register bytes land in image registers 8 to 16: the first, 0x68, is register
// 8 and the last, 0x5A, is register 16.
persist::ConfigRecord StoredSettings() {
    persist::ConfigRecord record;
    record.TrimPosition = {10, 20, 30, 40, 50, 60, 70, 80};
    record.Registers = {0x68, 0x04, 0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x5A};
    return record;
}

// With nothing stored, Start must leave the window, the register image and the board in agreement,
// and the sliding trims must not cause a transfer for each frame.
TEST(ControllerStart, FirstStartWithoutSettingsAppliesDefaultsAndSendsOneBlock) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();

    // Position 256 is the quiet end of a slider. It gives register value 255, the largest a byte
    // holds, which the loop over registers 0 to 7 checks below.
    for (int id : kVolumeSliderIds)
        EXPECT_EQ(world.view.SliderPosition(id), 256);
    // Lock-all is on by default and overrules the pair locks, so the pair boxes are disabled while
    // it is checked.
    EXPECT_TRUE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
    EXPECT_TRUE(world.view.IsEnabled(IDC_LOCK_ALL_TRIMS));
    for (int id : kLockTrimsIds)
        EXPECT_FALSE(world.view.IsEnabled(id));
    // A reference to the live image, so the checks below see the state as it is after Start.
    const RegisterImage& image = world.board.state.RegisterImage;
    EXPECT_EQ(image[8], 0x68);
    EXPECT_EQ(image[13], 0xFF);
    EXPECT_EQ(image[16], 0);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(image[r], 255) << r;
    EXPECT_EQ(world.view.Text(IDC_STATUS_LINE), "USB Connection Established, DAC VMD-A");

    ASSERT_EQ(world.BlockCount(), 1u);
    // The expected block is built from the first 16 registers of the image, which proves that what
    // was sent is also what the controller holds.
    EXPECT_EQ(world.BlocksSent()[0], testing::RegisterBlock(image, 16));
    // The preset's slide: 30 frames, each followed by one 10 ms sleep.
    std::vector<int> waits(30, 10);
    // One more wait of 25 ms follows the slide. The whole list is compared, so an extra or missing
    // frame fails the test.
    waits.push_back(25);
    EXPECT_EQ(world.board.time.Sleeps(), waits);
}

// Start must also succeed with nothing plugged in, leaving a window that shows no stale values and
// offers no control that needs the board.
TEST(ControllerStart, NoBoardDisablesEveryBoardControl) {
    ControllerWorld world;
    world.Start();
    for (int id : {IDC_STREAM_AUDIO,
                   IDC_STREAM_TONE,
                   IDC_AP_FILES,
                   IDC_MUTE_DACS,
                   IDC_DEFAULT,
                   IDC_DEFAULT_2CH,
                   IDC_DSD_DEFAULTS,
                   IDC_LIST_REGISTERS,
                   IDC_READ,
                   IDC_WRITE,
                   IDC_ADDRESS,
                   IDC_DATA,
                   IDC_VOLUME_CFG,
                   IDC_QUANTIZER_SETTINGS,
                   IDC_CHANNEL_REMAPPING,
                   IDC_BANDWIDTH_ROLLOFF,
                   IDC_LOCK_ALL_TRIMS,
                   IDC_TIME_SLIDER,
                   IDC_THRESHOLD_SLIDER,
                   IDC_AUTOMUTE_CHANGE}) {
        EXPECT_FALSE(world.view.IsEnabled(id)) << id;
    }
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_FALSE(world.view.IsEnabled(kVolumeSliderIds[k]));
        EXPECT_FALSE(world.view.IsEnabled(kPolarityBoxIds[k]));
        // Grey colour and dashes are checked as well as the disabled state, because a disabled
        // slider could still show an old colour or volume.
        EXPECT_EQ(world.view.SliderOf(kVolumeSliderIds[k]).colour, kDisabledGrey);
        EXPECT_EQ(world.view.Text(kVolumeLabelIds[k]), "---");
    }
    // These four have to work without a board, so that the user can still load firmware, get help
    // or leave.
    for (int id : {IDC_FIRMWARE, IDC_ABOUT, IDC_HELP, IDC_CLOSE}) {
        EXPECT_TRUE(world.view.IsEnabled(id)) << id;
    }
    EXPECT_EQ(world.view.Text(IDC_STATUS_LINE), "USB Device Not Found");
    EXPECT_FALSE(world.controller->BoardUsable());
}

// Lock-all takes precedence over the stored pair bits: every pair ends up locked and all trims
// move to the common mean. Here (10 + 20 + ... + 80) / 8 = 360 / 8 = 45.
TEST(ControllerStart, StoredLockAllEqualisesTheTrimsWhateverThePairBitsSay) {
    ControllerWorld world;
    persist::ConfigRecord record = StoredSettings();
    record.LockAllState = true;
    world.SaveSettings(record);
    world.board.PlugBoard();
    world.Start();

    EXPECT_EQ(world.controller->GroupLock(), (std::array<bool, 4>{true, true, true, true}));
    for (int k = 0; k < kChannelCount; ++k)
        EXPECT_EQ(world.board.state.TrimPosition[k], 45);
    EXPECT_TRUE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
    // Levelling the trims at start is part of the same single transfer; it must not add a second
    // block.
    EXPECT_EQ(world.BlockCount(), 1u);
}

// A stored pair lock, unlike lock-all, does not average at start. Pair 1 covers channels 2 and 3,
// stored as 30 and 40, and they stay unequal until the user acts.
TEST(ControllerStart, StoredPairLockKeepsItsTrimsAsStored) {
    ControllerWorld world;
    persist::ConfigRecord record = StoredSettings();
    record.GroupLock = {false, true, false, false};
    world.SaveSettings(record);
    world.board.PlugBoard();
    world.Start();

    EXPECT_EQ(world.board.state.TrimPosition, record.TrimPosition);
    EXPECT_FALSE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(world.view.IsChecked(kLockTrimsIds[g]), g == 1) << g;
    // The record does not set these three flags, so they must come back as off.
    EXPECT_FALSE(world.controller->AdvancedMode());
    EXPECT_FALSE(world.controller->SuppressSpdifNote());
    EXPECT_FALSE(world.controller->SuppressSerialNote());
    EXPECT_EQ(world.board.state.RegisterImage[16], 0x5A);
    EXPECT_EQ(world.BlocksSent().back().size(), 34u);  // register 16 is not sent to a VMD-A
}

TEST(ControllerStart, StoredFlagsAndMute) {
    ControllerWorld world;
    persist::ConfigRecord record = StoredSettings();
    // Index 2 of the stored bytes is register 10. 0x0F is the usual 0x0E with bit 0 set, and that
    // bit is the mute.
    record.Registers[2] = 0x0F;  // MuteAll
    record.AdvancedMode = true;
    record.SuppressSpdifNote = true;
    record.SuppressSerialNote = true;
    world.SaveSettings(record);
    world.board.PlugBoard();
    world.Start();

    EXPECT_TRUE(world.view.IsChecked(IDC_MUTE_DACS));
    EXPECT_TRUE(world.controller->AdvancedMode());
    EXPECT_TRUE(world.controller->SuppressSpdifNote());
    EXPECT_TRUE(world.controller->SuppressSerialNote());
    EXPECT_TRUE(world.view.IsVisible(IDC_DSD_DEFAULTS));
    for (int id : kVolumeLabelIds)
        EXPECT_EQ(world.view.Text(id), "---");
    // A block has two leading bytes and then two bytes per register, the value being the second.
    // The value of register r is therefore at 3 + 2 * r, which is byte 23 for register 10.
    EXPECT_EQ(world.BlocksSent().back()[3 + 2 * 10], 0x0F);
}

// Each user action and how many register blocks it sends to a connected VMD-A board.
TEST(ControllerActions, TransferRuleOfEachAction) {
    // One row per action: the name is printed on failure, act performs the action, and blocks is
    // the exact number of register blocks it may add.
    struct Case {
        const char* name;
        std::function<void(ControllerWorld&)> act;
        std::size_t blocks;
    };
    // The slider row expects one block although lock-all is on and all eight channels move. The
    // last two rows expect none: listing only opens a window, and a direct write is a command of
    // its own, not a register block.
    const Case cases[] = {
        {"volume slider", [](ControllerWorld& w) { w.controller->OnVolumeSlider(2, 100); }, 1},
        {"threshold slider", [](ControllerWorld& w) { w.controller->OnThresholdSlider(99); }, 1},
        {"time slider", [](ControllerWorld& w) { w.controller->OnTimeSlider(7); }, 1},
        {"polarity box",
         [](ControllerWorld& w) {
             // The box handlers take no argument and read the box from the window, so the test has
             // to set the box before calling the handler, as a real click would.
             w.view.SetChecked(kPolarityBoxIds[0], false);
             w.controller->OnPolarityBox();
         },
         1},
        {"mute",
         [](ControllerWorld& w) {
             w.view.SetChecked(IDC_MUTE_DACS, true);
             w.controller->OnMuteDacs();
         },
         1},
        {"lock trims",
         [](ControllerWorld& w) {
             // Lock-all is released first, since the pair boxes are only usable without it.
             // Neither step changes the volume here, because the sliders are already level.
             w.view.SetChecked(IDC_LOCK_ALL_TRIMS, false);
             w.controller->OnLockAllTrims();
             w.view.SetChecked(kLockTrimsIds[0], true);
             w.controller->OnLockTrims(0);
         },
         0},
        {"page button", [](ControllerWorld& w) { w.controller->OnPageButton(2); }, 1},
        {"automute view", [](ControllerWorld& w) { w.controller->OnAutomuteViewSwitch(); }, 1},
        {"preset", [](ControllerWorld& w) { w.controller->OnPreset(Preset::Default2Ch); }, 1},
        {"list registers", [](ControllerWorld& w) { w.controller->OnListRegisters(); }, 0},
        {"write register", [](ControllerWorld& w) { w.controller->OnWriteRegister(); }, 0},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh world, so a lock or mute left by one action cannot change the
        // count of the next.
        ControllerWorld world;
        world.board.PlugBoard();
        world.Start();
        // Start has already sent a block, so only the difference from this point belongs to the
        // action.
        const std::size_t before = world.BlockCount();
        c.act(world);
        EXPECT_EQ(world.BlockCount() - before, c.blocks) << c.name;
    }
}

TEST(ControllerActions, SlidersWriteTheirFieldsAndTexts) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    Controller& controller = *world.controller;

    // Bit 7 shares this register with the threshold, so it is set by hand to prove that a slider
    // move replaces only the lower bits.
    world.board.state.RegisterImage[kAutomuteLevel] |= 0x80;  // S/PDIF selected
    controller.OnThresholdSlider(100);
    // Position 100 is halved to 50, which is also the number in the text. With bit 7 kept the
    // register becomes 0x80 | 50 = 0xB2.
    EXPECT_EQ(world.board.state.RegisterImage[kAutomuteLevel], 0x80 | 50);
    EXPECT_EQ(world.view.Text(IDC_AUTOMUTE_THRESHOLD_TEXT), "Automute Threshold @ -50dB");
    EXPECT_EQ(world.view.SliderOf(IDC_THRESHOLD_SLIDER).colour, AutomuteColour(100));

    // Position 0 is a special case: it stands for no time limit and must be shown as a word, not
    // worked out as a time.
    controller.OnTimeSlider(0);
    EXPECT_EQ(world.view.Text(IDC_AUTOMUTE_TIME_TEXT), "Automute Time is Infinite");
    controller.OnTimeSlider(4);
    EXPECT_EQ(world.view.Text(IDC_AUTOMUTE_TIME_TEXT), "Automute Time 85.32ms");

    world.view.SetChecked(IDC_LOCK_ALL_TRIMS, false);
    controller.OnLockAllTrims();
    controller.OnVolumeSlider(3, 128);
    // Volume registers count half-decibel steps of attenuation: position 128 gives 20, shown as
    // -10.0dB. The same value must reach the register, the label and the last block.
    EXPECT_EQ(world.board.state.RegisterImage[3], 20);
    EXPECT_EQ(world.view.Text(kVolumeLabelIds[3]), "-10.0dB");
    EXPECT_EQ(world.view.SliderOf(kVolumeSliderIds[3]).colour, (Colour{128, 128, 0}));
    EXPECT_EQ(world.BlocksSent().back()[3 + 2 * 3], 20);
}

// Closing a pair lock brings both sliders to the rounded-down mean, (10 + 21) / 2 = 15. The slide
// is animated but sends nothing; the board gets the new values with the next transfer.
TEST(ControllerLocks, PairAt10And21SettlesAt15WithoutATransfer) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    world.view.SetChecked(IDC_LOCK_ALL_TRIMS, false);
    world.controller->OnLockAllTrims();
    world.controller->OnVolumeSlider(0, 10);
    world.controller->OnVolumeSlider(1, 21);
    // Unlocking all leaves the pairs locked; unlock the first one to place its sliders.
    world.view.SetChecked(kLockTrimsIds[0], false);
    world.controller->OnLockTrims(0);
    world.controller->OnVolumeSlider(0, 10);
    world.controller->OnVolumeSlider(1, 21);
    // The count and the sleep list are reset here, after all preparation, so the checks below
    // measure the locking alone.
    const std::size_t blocks = world.BlockCount();
    world.board.time.ClearSleeps();

    world.view.SetChecked(kLockTrimsIds[0], true);
    world.controller->OnLockTrims(0);

    EXPECT_EQ(world.board.state.TrimPosition[0], 15);
    EXPECT_EQ(world.board.state.TrimPosition[1], 15);
    EXPECT_EQ(world.view.SliderPosition(kVolumeSliderIds[1]), 15);
    // Thirty waits of 10 ms are the complete slide, with no final wait of 25 as there is after a
    // start.
    EXPECT_EQ(world.board.time.Sleeps(), std::vector<int>(30, 10));
    EXPECT_EQ(world.BlockCount(), blocks);

    // The locked partner moves first, then the slider the user moved.
    world.controller->OnVolumeSlider(1, 40);
    EXPECT_EQ(world.board.state.TrimPosition[0], 40);
    EXPECT_EQ(world.BlockCount(), blocks + 1);
}

// When the pair is already level there is no distance to cover, so the slide is skipped: no sleeps
// and no slider moves, not thirty frames that change nothing.
TEST(ControllerLocks, LockingEqualSlidersMovesNothing) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    world.view.SetChecked(IDC_LOCK_ALL_TRIMS, false);
    world.controller->OnLockAllTrims();
    world.board.time.ClearSleeps();
    // The fake window counts moves, which also catches a slider being set again to the position it
    // already has.
    const int moves = world.view.SliderMoves(kVolumeSliderIds[2]);
    world.view.SetChecked(kLockTrimsIds[1], true);
    world.controller->OnLockTrims(1);
    EXPECT_TRUE(world.board.time.Sleeps().empty());
    EXPECT_EQ(world.view.SliderMoves(kVolumeSliderIds[2]), moves);
}

// Moving one locked slider drags the other seven, but the board must see one block per
// notification and not one per channel. Three positions therefore make three blocks.
TEST(ControllerLocks, LockAllMovesEverySliderWithOneTransferPerNotification) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    const std::size_t before = world.BlockCount();
    for (int position : {200, 150, 100})
        world.controller->OnVolumeSlider(5, position);
    EXPECT_EQ(world.BlockCount() - before, 3u);
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_EQ(world.view.SliderPosition(kVolumeSliderIds[k]), 100);
        EXPECT_EQ(world.board.state.TrimPosition[k], 100);
    }
}

// Muting clears and disables the lock boxes, so the user's choice has to be remembered elsewhere
// and put back on unmuting.
TEST(ControllerLocks, MuteGreysTheSlidersAndRestoresTheLockChoices) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    // Lock-all is on, so this puts every channel at 128, that is register value 20, the value the
    // muted image must keep below.
    world.controller->OnVolumeSlider(0, 128);
    world.view.SetChecked(IDC_MUTE_DACS, true);
    world.controller->OnMuteDacs();

    EXPECT_FALSE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
    EXPECT_FALSE(world.view.IsEnabled(IDC_LOCK_ALL_TRIMS));
    for (int id : kLockTrimsIds)
        EXPECT_FALSE(world.view.IsEnabled(id));
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_FALSE(world.view.IsEnabled(kVolumeSliderIds[k]));
        EXPECT_EQ(world.view.SliderOf(kVolumeSliderIds[k]).colour, kDisabledGrey);
        EXPECT_EQ(world.view.Text(kVolumeLabelIds[k]), "---");
    }
    // Only bit 0 of register 10 is tested, as the other bits of that register do not belong to the
    // mute.
    EXPECT_EQ(world.BlocksSent().back()[3 + 2 * 10] & 1, 1);

    // While muted the volume registers keep their values whatever the trims do.
    world.board.state.TrimPosition.fill(0);
    world.controller->UpdateVolume(-1);
    EXPECT_EQ(world.board.state.RegisterImage[0], 20);

    world.view.SetChecked(IDC_MUTE_DACS, false);
    world.controller->OnMuteDacs();
    EXPECT_TRUE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
    // Unmuting recomputes the volumes from the trims, so register and label now follow trim 0,
    // while the colour still follows the slider at 128.
    EXPECT_EQ(world.board.state.RegisterImage[0], 0);
    EXPECT_EQ(world.view.Text(kVolumeLabelIds[0]), "-0.0dB");
    EXPECT_EQ(world.view.SliderOf(kVolumeSliderIds[0]).colour, VolumeColour(128));
}

// Showing the whole image again repaints the sliders, and that repaint must respect the mute or
// live colours would appear on disabled sliders.
TEST(ControllerLocks, MutedSlidersStayGreyWhenTheWholeImageIsShownAgain) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    world.view.SetChecked(IDC_MUTE_DACS, true);
    world.controller->OnMuteDacs();

    // A preset and an edit of the input settings push the whole image into the window.
    world.controller->OnPreset(Preset::Default);
    world.controller->RefreshAll();
    for (int k = 0; k < kChannelCount; ++k)
        EXPECT_EQ(world.view.SliderOf(kVolumeSliderIds[k]).colour, kDisabledGrey) << k;

    world.view.SetChecked(IDC_MUTE_DACS, false);
    world.controller->OnMuteDacs();
    for (int k = 0; k < kChannelCount; ++k) {
        // The position is read from the window because the preset may have moved the slider; the
        // colour only has to match wherever it now stands.
        const int position = world.view.SliderPosition(kVolumeSliderIds[k]);
        EXPECT_EQ(world.view.SliderOf(kVolumeSliderIds[k]).colour, VolumeColour(position)) << k;
    }
}

// The lock-all box is unchecked both by a mute and by a missing board. Reading the choice back
// from the box in either state would lose it, so it has to survive the two overlapping.
TEST(ControllerLocks, LockAllChoiceSurvivesUnplugsWhileMutedAndWhileAway) {
    ControllerWorld world;
    const auto board = world.board.PlugBoard();
    world.Start();
    world.view.SetChecked(IDC_MUTE_DACS, true);
    world.controller->OnMuteDacs();

    world.board.bus.Unplug(world.board.ids[0]);
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    world.board.PlugBoard({.firmware = sim::Firmware::Old});  // another device, still no board
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    // The remembered choice is asked for directly, since the box cannot show it while no usable
    // board is present.
    EXPECT_TRUE(world.controller->LockAllState());

    world.board.bus.Plug(board);
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    world.view.SetChecked(IDC_MUTE_DACS, false);
    world.controller->OnMuteDacs();
    EXPECT_TRUE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
}

// Settings outlive the unplugging: the returning board gets exactly the last image, once, with no
// preset or default put in between.
TEST(ControllerConnection, ReplugSendsTheUnchangedImageOnce) {
    ControllerWorld world;
    const auto board = world.board.PlugBoard();
    world.Start();
    world.controller->OnVolumeSlider(0, 60);
    // A copy, because the later calls add more traffic to the record.
    const Bytes last = world.BlocksSent().back();

    world.board.bus.Unplug(world.board.ids[0]);
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    EXPECT_EQ(world.view.Text(IDC_STATUS_LINE), "USB Device Not Found");
    EXPECT_FALSE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));

    const auto again = world.board.bus.Plug(board);
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    // Only blocks sent to the newly plugged device are compared, so the traffic from before the
    // unplug does not count.
    EXPECT_EQ(world.BlocksSent(again), std::vector<Bytes>{last});
    EXPECT_TRUE(world.view.IsChecked(IDC_LOCK_ALL_TRIMS));
}

// A board may be present before its DAC answers. Until then no registers may be sent and the
// controls stay disabled; a timer repeats the probe.
TEST(ControllerConnection, LateDacSendsNothingUntilTheSuccessfulTickThenTwice) {
    ControllerWorld world;
    // The DAC answers from the third probe on: Start makes the first, the first tick the second,
    // and the second tick succeeds.
    world.board.PlugBoard({.answerFromProbe = 3});
    world.Start();
    EXPECT_EQ(world.BlockCount(), 0u);
    EXPECT_EQ(world.view.m_timerPeriod, std::optional<int>(200));
    EXPECT_EQ(world.view.Text(IDC_STATUS_LINE), "USB Connection Established, DAC detecting");
    EXPECT_FALSE(world.view.IsEnabled(IDC_DEFAULT));

    world.controller->OnTimer();
    EXPECT_EQ(world.BlockCount(), 0u);
    world.controller->OnTimer();
    EXPECT_EQ(world.BlockCount(), 2u);
    // The timer has to stop once the DAC is found, or each later tick would probe again.
    EXPECT_FALSE(world.view.m_timerPeriod.has_value());
    EXPECT_TRUE(world.view.IsEnabled(IDC_DEFAULT));
    EXPECT_EQ(world.view.Text(IDC_STATUS_LINE), "USB Connection Established, DAC VMD-A");
}

// Windows announces node changes for any device, so a notice that leaves the device count as it
// was must cause no bus traffic at all.
TEST(ControllerConnection, DeviceChangeWithTheSameCountDoesNotReconnect) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    const std::size_t entries = world.board.bus.Trace().Entries().size();
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    EXPECT_EQ(world.board.bus.Trace().Entries().size(), entries);
}

TEST(ControllerConnection, VmdBEnablesVolumeCfgAndGreysThePolarityBoxes) {
    ControllerWorld world;
    world.board.PlugBoard({.dac = sim::DacKind::VmdB});
    world.Start();
    EXPECT_TRUE(world.view.IsEnabled(IDC_VOLUME_CFG));
    EXPECT_FALSE(world.view.IsEnabled(IDC_QUANTIZER_SETTINGS));
    EXPECT_FALSE(world.view.IsEnabled(IDC_CHANNEL_REMAPPING));
    for (int id : kPolarityBoxIds) {
        EXPECT_FALSE(world.view.IsChecked(id));
        EXPECT_FALSE(world.view.IsEnabled(id));
    }
    // Two leading bytes and 17 registers of two bytes each make 36, so this DAC also gets register
    // 16, where the other kind stops at 34 bytes.
    EXPECT_EQ(world.BlocksSent().back().size(), 36u);
}

// The controller remembers the last valid address and data. A box that does not hold an integer
// gives a message, and the command still goes out with the remembered numbers.
TEST(ControllerDirectAccess, BoxesWithoutAnIntegerKeepTheirPreviousValues) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    world.view.SetBoxText(IDC_ADDRESS, "12");
    world.view.SetBoxText(IDC_DATA, "66");
    world.controller->OnWriteRegister();
    // The third and fourth bytes are the address and the data in that order. The second tells a
    // write, 0x90, from a read, 0x91.
    EXPECT_EQ(world.board.CommandsSent().back(), (Bytes{0x04, 0x90, 12, 66}));
    EXPECT_EQ(world.view.BoxText(IDC_DATA), "66");

    // A bad address stops the reading: the data box keeps its old value too.
    world.view.SetBoxText(IDC_ADDRESS, "twelve");
    world.view.SetBoxText(IDC_DATA, "1");
    world.controller->OnReadRegister();
    EXPECT_EQ(world.board.messages.Texts(), std::vector<std::string>{"Please enter an integer."});
    // The data is still 66 although the box now says 1, which shows that parsing stopped at the
    // address.
    EXPECT_EQ(world.board.CommandsSent().back(), (Bytes{0x04, 0x91, 12, 66}));

    world.view.SetBoxText(IDC_DATA, "99999999999");
    world.controller->OnWriteRegister();
    EXPECT_EQ(world.board.messages.Texts().size(), 2u);
    EXPECT_EQ(world.board.CommandsSent().back(), (Bytes{0x04, 0x90, 12, 66}));
}

// The check for a board comes before the boxes are parsed, so even a bad address gives no message.
TEST(ControllerDirectAccess, NothingHappensWithoutABoard) {
    ControllerWorld world;
    world.Start();
    world.view.SetBoxText(IDC_ADDRESS, "x");
    world.controller->OnWriteRegister();
    EXPECT_TRUE(world.board.messages.Texts().empty());
    EXPECT_TRUE(world.board.bus.Trace().Entries().empty());
}

// Switching the view changes skin, texts and visible controls, but no register. Each switch still
// sends one block, so going there and back costs two.
TEST(ControllerWindow, AutomuteViewSwitchesSkinsAndSendsOncePerSwitch) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    // A copy and not a reference, otherwise the comparison at the end would compare the image with
    // itself.
    const RegisterImage image = world.board.state.RegisterImage;
    const std::size_t before = world.BlockCount();

    world.controller->OnAutomuteViewSwitch();
    EXPECT_EQ(world.view.m_skins.back(), kAutomuteSkin);
    EXPECT_EQ(world.view.Text(IDC_AUTOMUTE_CHANGE), "Done...");
    EXPECT_TRUE(world.view.IsVisible(IDC_TIME_SLIDER));
    EXPECT_FALSE(world.view.IsVisible(kStatusLineIds[0]));
    EXPECT_FALSE(world.view.IsVisible(IDC_MODE1_CHANGE));

    world.controller->OnAutomuteViewSwitch();
    EXPECT_EQ(world.view.m_skins.back(), kNormalSkin);
    EXPECT_EQ(world.view.Text(IDC_AUTOMUTE_CHANGE), "Change...");
    EXPECT_FALSE(world.view.IsVisible(IDC_THRESHOLD_CAPTION));
    EXPECT_TRUE(world.view.m_skinSwitching);
    EXPECT_EQ(world.BlockCount() - before, 2u);
    EXPECT_EQ(world.board.state.RegisterImage, image);
}

// This layout does not depend on a board. With the quantizer button hidden, the two below it move
// up to the midpoints, 88 and 109 in whole pixels; advanced mode puts them back at 99 and 120.
TEST(ControllerWindow, AdvancedToggleMovesTheRegisterButtons) {
    ControllerWorld world;
    world.Start();
    // Advanced mode is off at a first start: the two lower buttons close the gap.
    EXPECT_FALSE(world.view.IsVisible(IDC_QUANTIZER_SETTINGS));
    EXPECT_EQ(world.view.ControlPosition(IDC_CHANNEL_REMAPPING), (Point{388, (78 + 99) / 2}));
    EXPECT_EQ(world.view.ControlPosition(IDC_BANDWIDTH_ROLLOFF), (Point{388, (99 + 120) / 2}));

    world.controller->OnToggleAdvanced();
    EXPECT_TRUE(world.controller->AdvancedMode());
    for (int id : {IDC_DSD_DEFAULTS, IDC_QUANTIZER_SETTINGS, IDC_READ, IDC_WRITE, IDC_ADDRESS,
                   IDC_DATA, IDC_ADDRESS_CAPTION, IDC_DATA_CAPTION, IDC_DIRECT_ACCESS_CAPTION}) {
        EXPECT_TRUE(world.view.IsVisible(id)) << id;
    }
    EXPECT_EQ(world.view.ControlPosition(IDC_QUANTIZER_SETTINGS), (Point{388, 78}));
    EXPECT_EQ(world.view.ControlPosition(IDC_CHANNEL_REMAPPING), (Point{388, 99}));
    EXPECT_EQ(world.view.ControlPosition(IDC_BANDWIDTH_ROLLOFF), (Point{388, 120}));
}

// At most one register list exists. A second request focuses the open one, and only the closing
// notice lets the controller open a new one.
TEST(ControllerWindow, RegisterListOpensOnceThenTakesTheFocus) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    world.controller->OnListRegisters();
    world.controller->OnListRegisters();
    EXPECT_EQ(world.view.m_registerListOpens, 1);
    EXPECT_EQ(world.view.m_registerListFocus, 1);
    const int repaints = world.view.m_registerListRepaints;
    world.controller->OnThresholdSlider(50);
    world.controller->RefreshAll();
    // The slider move and the full refresh together repaint the open list once, not twice.
    EXPECT_EQ(world.view.m_registerListRepaints, repaints + 1);
    world.controller->OnRegisterListClosed();
    world.controller->OnListRegisters();
    EXPECT_EQ(world.view.m_registerListOpens, 2);
}

// Streams must be finished before the device is closed, as they may still be using it. The log
// holds the order: tone generator, playlist, then polling the feeder.
TEST(ControllerShutdown, StopsStreamsFirstAndSavesTheSettings) {
    ControllerWorld world;
    world.board.PlugBoard();
    world.Start();
    world.controller->OnVolumeSlider(0, 100);
    world.streams.toneRunning = true;
    world.streams.playlistOpen = true;
    // The feeder reports unfinished three times and finished on the fourth poll, which gives four
    // log entries but only three sleeps of 1 ms.
    world.streams.feederPolls = 3;
    world.board.time.ClearSleeps();

    world.controller->Shutdown();

    EXPECT_EQ(world.log,
              (std::vector<std::string>{"CloseToneGenerator", "ClosePlaylist", "FeederFinished?",
                                        "FeederFinished?", "FeederFinished?", "FeederFinished?"}));
    EXPECT_EQ(world.board.time.Sleeps(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(world.controller->Device().IsOpen());
    EXPECT_TRUE(world.view.m_closed);

    // The slider was moved under lock-all, so all eight trims are saved as 100. The registers are
    // the default values, and the locks are saved as the user left them.
    persist::ConfigRecord expected;
    expected.TrimPosition.fill(100);
    expected.Registers = {0x68, 0x04, 0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x00};
    expected.LockAllState = true;
    expected.GroupLock.fill(true);
    EXPECT_EQ(persist::LoadConfiguration(world.startDirectory), expected);
}

// A failed save must not trap the user in the program: it is reported once and the window closes
// all the same.
TEST(ControllerShutdown, UnwritableSettingsAreReportedAndTheWindowStillCloses) {
    ControllerWorld world;
    world.Start();
    // A directory with the name of the settings file makes opening it for writing fail, without
    // depending on file permissions.
    std::filesystem::create_directory(world.startDirectory / "Velmor8.cfg");
    world.controller->Shutdown();
    ASSERT_EQ(world.board.messages.Texts().size(), 1u);
    EXPECT_NE(world.board.messages.Texts()[0].find("could not be saved"), std::string::npos);
    EXPECT_TRUE(world.view.m_closed);
}

}  // namespace
}  // namespace velmor8::control
