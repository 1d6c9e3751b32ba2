// velmor8ctl stopped by a signal as a terminal, a script or a closed ssh connection stops it:
// the stream closes in order, and then the tool ends by the signal itself, so that the shell
// that ran it stops too.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "platform/signal_exit.h"
#include "tests/cli/tool_runs.h"
#include "tests/sim/wav_reading.h"
#include "tests/stream/test_wav_files.h"

namespace velmor8::testing {
namespace {

TEST(Velmor8ctlSignals, ASignalMidStreamClosesTheStreamInOrderAndThenEndsTheTool) {
    TestFolder files;
    // Far longer than the test waits.
    const std::string song = files.Wav("song.wav", SampleFormat::Pcm16, 48000, 2, 48000 * 30);
    struct Case {
        std::vector<std::string> command;
        int signal;
    };
    const Case cases[] = {
        {{"tone", "--rate", "192k"}, SIGINT},  // Ctrl-C in the terminal
        {{"tone", "--hz", "997"}, SIGHUP},     // the terminal or the ssh connection closed
        {{"play", song}, SIGTERM},
        {{"play", song}, SIGHUP},
    };
    for (const Case& c : cases) {
        ToolFolder folder;
        std::vector<std::string> arguments{"--simulate", "--json",
                                           "--capture=" + folder.Path().string()};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const pid_t tool = folder.Start(arguments);
        ASSERT_GT(tool, 0);
        // Once the board plays.
        ASSERT_TRUE(folder.AwaitFile(folder / "stream-001.wav")) << Join(c.command);
        kill(tool, c.signal);
        const ToolRun run = folder.Finish(tool);
        ASSERT_FALSE(run.hung) << Join(c.command);
        EXPECT_EQ(run.signal, c.signal) << Join(c.command) << run.err;
        const QJsonObject document = run.Document();
        EXPECT_EQ(document["exit_status"].toInt(), 128 + c.signal) << Join(c.command);
        EXPECT_EQ(document["ended_by_signal"].toString().toStdString(),
                  platform::SignalName(c.signal));
        EXPECT_TRUE(document["interrupted"].toBool()) << Join(c.command);
        // The board as the window's Close leaves it: read back, and the DACs not left muted.
        EXPECT_FALSE(document["board"]["muted"].toBool()) << Join(c.command);
        EXPECT_EQ(document["board"]["registers"].toArray().size(), 16);
        // The stream's end went out: what played, then the closing silence.
        const sim::testing::WavContents capture = sim::testing::ReadWav(folder / "stream-001.wav");
        ASSERT_FALSE(capture.frames.empty()) << Join(c.command);
        EXPECT_EQ(capture.frames.back(), sim::Frame{}) << Join(c.command);
        EXPECT_NE(capture.frames.front(), sim::Frame{}) << Join(c.command);
    }
}

TEST(Velmor8ctlSignals, CtrlCEndsTheLoopOfAScriptThatRunsTones) {
    ToolFolder folder;
    // As a measurement script is written, without "|| exit": the shell alone decides.
    const pid_t script = folder.StartScript(
        "for filter in 0 1 2; do\n"
        "  velmor8ctl --simulate --capture=. tone --seconds 20\n"
        "  echo $filter >> rounds\n"
        "done\n"
        "echo done >> rounds\n");
    ASSERT_GT(script, 0);
    ASSERT_TRUE(folder.AwaitFile(folder / "stream-001.wav"));
    // Ctrl-C in a terminal: the signal goes to the whole foreground process group.
    kill(-script, SIGINT);
    const ToolRun run = folder.Finish(script);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.signal, SIGINT) << run.out << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "rounds")) << ReadWhole(folder / "rounds");
    EXPECT_NE(run.out.find("(interrupted)"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace velmor8::testing
