// Every transfer of each tool command that runs to its end, on the demo boards, in order and
// byte for byte, held against the golden traces in tests/golden/: a change under the commands
// (how the board is found, opened, probed, read and written) must leave them as they are.
#include <gtest/gtest.h>

#include "persist/config_file.h"
#include "tests/cli/tool_runs.h"
#include "tests/stream/test_wav_files.h"
#include "tests/support/pinned_trace.h"

namespace velmor8::testing {
namespace {

struct Flow {
    std::string golden;
    std::string board;
    std::vector<std::string> command;
    StreamPin stream = StreamPin::LeftOut;
};

void ExpectFlowPinned(const ToolFolder& folder, const Flow& flow) {
    const ToolRun run = folder.Run(folder.Demo(flow.board, flow.command));
    ASSERT_EQ(run.status, 0) << flow.golden << ": " << run.err;
    ExpectPinned("tool-" + flow.golden, PinnedLines(folder.Trace(), flow.stream));
}

TEST(ToolTraces, BoardCommandsSendWhatTheyAlwaysSent) {
    const Flow flows[] = {
        {"list-vmd-a", "vmd-a", {"list"}},
        {"list-old-firmware", "old-firmware", {"list"}},
        {"list-blank", "blank", {"list"}},
        {"show-vmd-a", "vmd-a", {"show"}},
        {"show-vmd-b", "vmd-b", {"show"}},
        {"show-detecting", "detecting", {"show"}},
        {"set-vmd-a", "vmd-a", {"set", "SerialMode=1", "R13=0x5A", "IirBandwidth=2"}},
        {"set-vmd-b", "vmd-b", {"set", "R16=0x12", "Volume2=40"}},
        {"volume-vmd-a", "vmd-a", {"volume", "3", "-10"}},
        {"volume-vmd-b", "vmd-b", {"volume", "all", "-20.5"}},
        {"mute-vmd-a", "vmd-a", {"mute", "on"}},
        {"preset-default-vmd-a", "vmd-a", {"preset", "default"}},
        {"preset-dsd-vmd-b", "vmd-b", {"preset", "dsd"}},
        {"preset-default-2ch-detecting", "detecting", {"preset", "default-2ch"}},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.golden);
        ToolFolder folder;
        ExpectFlowPinned(folder, flow);
    }
}

TEST(ToolTraces, StreamsSendWhatTheyAlwaysSentAroundTheirStream) {
    TestFolder files;
    const std::string track = files.Wav("track.wav", SampleFormat::Pcm24, 48000, 2, 7000);
    const Flow flows[] = {
        {"tone-vmd-a",
         "vmd-a",
         {"tone", "--hz", "997", "--rate", "48k", "--channels", "FL,FR", "--seconds", "0.2"}},
        {"tone-vmd-b", "vmd-b", {"tone", "--rate", "192k", "--bits", "16", "--seconds", "0.2"}},
        {"play-vmd-a", "vmd-a", {"play", track}, StreamPin::Summed},
        {"play-2ch-vmd-b", "vmd-b", {"play", track, "--force-2ch"}, StreamPin::Summed},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.golden);
        ToolFolder folder;
        ExpectFlowPinned(folder, flow);
    }
}

TEST(ToolTraces, SettingsFilesAndFirmwareSendWhatTheyAlwaysSent) {
    ToolFolder folder;
    persist::ConfigRecord record;
    record.TrimPosition = {0, 256, 10, 200, 0, 256, 7, 99};  // locked: they meet at their average
    record.Registers = {0xE8, 0x04, 0x1F, 0x9D, 0x23, 0x0F, 0x03, 0x50, 0x78};
    record.LockAllState = true;
    ASSERT_TRUE(persist::WriteSettingsFile(folder / "locked.cfg", record));
    record.LockAllState = false;
    record.GroupLock = {true, false, true, false};
    record.Registers[2] = 0x1E;  // not muted
    ASSERT_TRUE(persist::WriteSettingsFile(folder / "pairs.cfg", record));

    const Flow flows[] = {
        {"load-locked-vmd-a", "vmd-a", {"load", (folder / "locked.cfg").string()}},
        {"load-pairs-vmd-b", "vmd-b", {"load", (folder / "pairs.cfg").string()}},
        {"save-vmd-a", "vmd-a", {"save", (folder / "saved-a.cfg").string()}},
        {"save-vmd-b", "vmd-b", {"save", (folder / "saved-b.cfg").string()}},
        {"firmware-old-firmware", "old-firmware", {"firmware", VELMOR8_DEMO_FIRMWARE, "--yes"}},
        {"firmware-blank", "blank", {"firmware", VELMOR8_DEMO_FIRMWARE, "--yes"}},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.golden);
        ExpectFlowPinned(folder, flow);
    }
}

}  // namespace
}  // namespace velmor8::testing
