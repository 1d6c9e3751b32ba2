/*
 * Checks what the two stream buttons do by pressing them on a simulated controller and comparing
 * everything that press leaves behind: the register image, the ordered log of dialog calls, the
 * messages shown and the number of register blocks sent. Tests that need a working board start
 * from StreamButtonWorld, which fixes the registers, then clears the log and notes the block
 * count, so later readings belong to the press alone. The others use a plain ControllerWorld and
 * do that clearing themselves. Answers to questions and notes must be set before the press,
 * because it consumes them while it runs.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/controller.h"
#include "core/main_window_ids.h"
#include "core/status_texts.h"
#include "stream/streaming_check.h"
#include "tests/controller/controller_world.h"

namespace velmor8::core {
namespace {

using testing::ControllerWorld;
using Log = std::vector<std::string>;

// Compared in full with the message shown, so a change of wording in the controller must be made
// here too.
constexpr const char* kStopToneQuestion =
    "You are streaming a tone. Stop tone streaming and continue?";
constexpr const char* kStopAudioQuestion =
    "You are streaming audio. Stop audio streaming and continue?";

// Lets one test body run for both buttons through Press, where the expected behaviour is
// symmetrical.
enum class Button { StreamAudio, StreamTone };

void Press(ControllerWorld& world, Button button) {
    if (button == Button::StreamAudio) {
        world.controller->OnStreamAudio();
    } else {
        world.controller->OnStreamTone();
    }
}

// A connected board whose image has S/PDIF input, DPLL bandwidth 0 and I2S in register 10.
struct StreamButtonWorld : ControllerWorld {
    // The board is plugged in before Start so the controller starts with it present. The registers
    // are written after Start, so nothing done there can replace the known values.
    explicit StreamButtonWorld(sim::BoardOptions options = {}) {
        board.PlugBoard(options);
        Start();
        RegisterImage& image = board.state.RegisterImage;
        image[kAutomuteLevel] = 0xE8;
        image[kModeControl1] = 0x0F;
        image[kModeControl2] = 0x81;
        log.clear();
        blocksBefore = BlockCount();
    }
    std::size_t blocksBefore = 0;
};

// The whole log is compared, so order counts: the note comes first, and the format is locked
// before the playlist opens.
TEST(StreamButtons, StreamAudioSwitchesToSerialInputLocksTheFormatAndOpensThePlaylist) {
    StreamButtonWorld world;
    world.controller->OnStreamAudio();

    const RegisterImage& image = world.board.state.RegisterImage;
    // 0xE8 loses only its top bit and becomes 0x68.
    EXPECT_EQ(image[kAutomuteLevel], 0x68);  // S/PDIF off, threshold kept
    // 0x0F to 0x1E clears bit 0 and sets bit 4; bits 1 to 3 stay.
    EXPECT_EQ(image[kModeControl1], 0x1E);
    // 0x81 to 0x9D sets bits 2 to 4 and leaves the others alone.
    EXPECT_EQ(image[kModeControl2], 0x9D);  // DPLL bandwidth highest, the rest kept
    EXPECT_EQ(world.log, (Log{"JumperNote 0", "LockSerialFormat", "OpenPlaylist"}));
    // All three register changes travel in a single block, and the next check ties its content to
    // the updated image.
    ASSERT_EQ(world.BlockCount(), world.blocksBefore + 1);
    EXPECT_EQ(world.BlocksSent().back(), testing::RegisterBlock(image, 16));
    EXPECT_FALSE(world.view.IsEnabled(IDC_FIRMWARE));
    EXPECT_TRUE(world.board.messages.Texts().empty());
}

TEST(StreamButtons, StreamToneSwitchesOnlyTheInputAndOpensTheToneGenerator) {
    StreamButtonWorld world;
    world.controller->OnStreamTone();

    const RegisterImage& image = world.board.state.RegisterImage;
    EXPECT_EQ(image[kAutomuteLevel], 0x68);
    EXPECT_EQ(image[kModeControl1], 0x0F);
    EXPECT_EQ(image[kModeControl2], 0x81);
    EXPECT_EQ(world.log, (Log{"JumperNote 0", "OpenToneGenerator"}));
    ASSERT_EQ(world.BlockCount(), world.blocksBefore + 1);
    EXPECT_EQ(world.BlocksSent().back(), testing::RegisterBlock(image, 16));
    EXPECT_FALSE(world.view.IsEnabled(IDC_FIRMWARE));
    EXPECT_FALSE(world.streams.serialFormatLocked);
}

// No board is plugged in here, so the open dialog has to be noticed before the board is checked;
// otherwise a refusal would appear among the messages.
TEST(StreamButtons, AnOpenDialogOnlyTakesTheFocusEvenWithoutABoard) {
    for (Button button : {Button::StreamAudio, Button::StreamTone}) {
        ControllerWorld world;
        world.Start();
        world.streams.playlistOpen = button == Button::StreamAudio;
        world.streams.toneRunning = button == Button::StreamTone;
        world.log.clear();
        Press(world, button);
        EXPECT_EQ(world.log,
                  (Log{button == Button::StreamAudio ? "FocusPlaylist" : "FocusToneGenerator"}));
        EXPECT_TRUE(world.board.messages.Texts().empty());
    }
}

// The expected logs contain no JumperNote entry: changing over from the other stream skips the
// note that a first start shows.
TEST(StreamButtons, TheOtherStreamIsStoppedOnlyWhenTheUserSaysOk) {
    struct Case {
        Button button;
        bool ok;
        const char* question;
        Log log;
    };
    const Case cases[] = {
        {Button::StreamAudio, false, kStopToneQuestion, {}},
        {Button::StreamAudio,
         true,
         kStopToneQuestion,
         {"CloseToneGenerator", "LockSerialFormat", "OpenPlaylist"}},
        {Button::StreamTone, false, kStopAudioQuestion, {}},
        {Button::StreamTone, true, kStopAudioQuestion, {"ClosePlaylist", "OpenToneGenerator"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        StreamButtonWorld world;
        // The running stream is the opposite of the button pressed: StreamAudio meets a running
        // tone, StreamTone an open playlist.
        world.streams.toneRunning = c.button == Button::StreamAudio;
        world.streams.playlistOpen = c.button == Button::StreamTone;
        // A copy, not a reference, so it still holds the old values after the press.
        const RegisterImage before = world.board.state.RegisterImage;
        world.board.messages.AnswerNext(c.ok);

        Press(world, c.button);

        EXPECT_EQ(world.board.messages.Texts(), (std::vector<std::string>{c.question}));
        EXPECT_EQ(world.log, c.log);
        // An accepted change sends one register block, a declined one sends none.
        EXPECT_EQ(world.BlockCount(), world.blocksBefore + (c.ok ? 1 : 0));
        if (!c.ok) {
            EXPECT_EQ(world.board.state.RegisterImage, before);
            EXPECT_TRUE(world.view.IsEnabled(IDC_FIRMWARE));
        }
    }
}

// Closing the note with Escape leaves the choice as it was. In the last case the note is already
// suppressed, so the prepared answer is never used and the setting stays true.
TEST(StreamButtons, TheJumperNoteHonoursAndRecordsTheDoNotShowAgainChoice) {
    struct Case {
        bool suppressed;
        std::optional<bool> answer;  // nothing: closed with Escape
        bool shown;
        bool suppressedAfter;
    };
    for (Button button : {Button::StreamAudio, Button::StreamTone}) {
        for (const Case& c :
             {Case{false, false, true, false}, Case{false, true, true, true},
              Case{false, std::nullopt, true, false}, Case{true, false, false, true}}) {
            StreamButtonWorld world;
            world.controller->SetSuppressSerialNote(c.suppressed);
            world.streams.noteAnswer = c.answer;
            Press(world, button);
            // The empty check protects front(). With the note suppressed, the log starts with a
            // later step instead.
            EXPECT_EQ(!world.log.empty() && world.log.front() == "JumperNote 0", c.shown);
            EXPECT_EQ(world.controller->SuppressSerialNote(), c.suppressedAfter);
        }
    }
}

TEST(StreamButtons, WithoutASuitableBoardTheRefusalIsShownAndNothingChanges) {
    struct Case {
        // Without a value no board is plugged in at all.
        std::optional<sim::BoardOptions> board;
        const char* refusal;
    };
    const Case cases[] = {
        {std::nullopt, stream::kNoConnectionText},
        {sim::BoardOptions{.firmware = sim::Firmware::CurrentWithoutStream},
         stream::kFirmwareTooOldText},
        {sim::BoardOptions{.port = sim::PortSpeed::Full}, stream::kNeedHighSpeedText},
    };
    for (Button button : {Button::StreamAudio, Button::StreamTone}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.refusal);
            ControllerWorld world;
            if (c.board)
                world.board.PlugBoard(*c.board);
            world.Start();
            world.log.clear();
            // Drops whatever Start reported, so the refusal must be the only message.
            world.board.messages.Clear();
            const RegisterImage before = world.board.state.RegisterImage;
            const std::size_t blocks = world.BlockCount();

            Press(world, button);

            EXPECT_EQ(world.board.messages.Texts(), (std::vector<std::string>{c.refusal}));
            EXPECT_TRUE(world.log.empty());
            EXPECT_EQ(world.board.state.RegisterImage, before);
            EXPECT_EQ(world.BlockCount(), blocks);
        }
    }
}

TEST(StreamButtons, TheAutomuteTimeTextUsesTheRateOfTheLastStream) {
    StreamButtonWorld world;
    world.streams.sampleRate = 44100;
    world.controller->OnTimeSlider(10);
    EXPECT_EQ(world.view.Text(IDC_AUTOMUTE_TIME_TEXT), AutomuteTimeText(10, 10, 44100));
    // Proves that the rate affects this text; without it, the check above could pass even if the
    // controller used 96000.
    EXPECT_NE(AutomuteTimeText(10, 10, 44100), AutomuteTimeText(10, 10, 96000));
}

}  // namespace
}  // namespace velmor8::core
