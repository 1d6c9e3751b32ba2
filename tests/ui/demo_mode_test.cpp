#include "demo/demo_world.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProgressBar>
#include <fstream>

#include "link/device_discovery.h"
#include "stream/stream_format.h"
#include "tests/ui/demo_windows.h"

namespace velmor8::ui {
namespace {

using demo::DemoBoard;
using testing::DeliverEverything;
using testing::DemoWindows;

TEST(DemoMode, EachSimulatedBoardIsWhatTheMainWindowFinds) {
    struct Case {
        DemoBoard board;
        int ticks;  // of the chip-probe timer after start-up
        const char* statusLine;
        bool oldFirmwareNotice;
        const char* bridge;   // what the board window says it runs
        const char* version;  // and the firmware version it reports
    };
    const Case cases[] = {
        {DemoBoard::VmdA, 0, "USB Connection Established, DAC VMD-A", false, "Board firmware 1.0",
         "1.0"},
        {DemoBoard::VmdB, 0, "USB Connection Established, DAC VMD-B", false, "Board firmware 1.0",
         "1.0"},
        {DemoBoard::Detecting, 3, "USB Connection Established, DAC detecting", false,
         "Board firmware 1.0", "1.0"},
        {DemoBoard::Detecting, 4, "USB Connection Established, DAC VMD-A", false,
         "Board firmware 1.0", "1.0"},
        {DemoBoard::OldFirmware, 0, "USB Device Not Found", true, "Old board firmware 0.9", "0.9"},
        // Not only "not found": what is there, and what programs it.
        {DemoBoard::Blank, 0, link::kBlankBridgeText, false, "Blank", "-"},
        {DemoBoard::None, 0, "USB Device Not Found", false, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        DemoWindows demo(c.board);
        demo.Open();
        QCoreApplication::processEvents();
        for (int tick = 0; tick < c.ticks; ++tick)
            demo.Tick();
        EXPECT_EQ(demo.StatusLine(), c.statusLine);
        EXPECT_EQ(!demo.messages.Texts().empty(), c.oldFirmwareNotice);
        EXPECT_EQ(demo.Fact("State:"), c.board == DemoBoard::None ? "Unplugged" : "Plugged in");
        EXPECT_EQ(demo.Fact("Bridge:"), c.bridge);
        EXPECT_EQ(demo.Fact("Firmware version:"), c.version);
    }
}

TEST(DemoMode, TheBoardWindowPlugsUnplugsAndPowerCyclesTheBoard) {
    DemoWindows demo(DemoBoard::None);
    demo.Open();
    ASSERT_EQ(demo.StatusLine(), "USB Device Not Found");
    EXPECT_FALSE(demo.Button("Unplug").isEnabled());

    demo.Button("Plug in").click();
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), "USB Connection Established, DAC VMD-A");
    EXPECT_EQ(demo.Fact("State:"), "Plugged in");
    EXPECT_EQ(demo.Fact("Sample rate:"), "clock stopped");

    demo.window->Controller().Protocol().SetBoardSampleRate(48000);
    demo.boardWindow->Refresh();
    EXPECT_EQ(demo.Fact("Sample rate:"), "48,000 Hz");

    // Without power the board forgets its clock; the program finds it again.
    demo.Button("Power cycle").click();
    DeliverEverything();
    EXPECT_EQ(demo.Fact("Sample rate:"), "clock stopped");
    EXPECT_EQ(demo.StatusLine(), "USB Connection Established, DAC VMD-A");
    // The fresh board got the image in the connection's one block.
    EXPECT_EQ(demo.world.Firmware()->DacRegisterContents()[8], demo.state.RegisterImage[8] & 0xFF);
    EXPECT_NE(demo.state.RegisterImage[8], 0);

    demo.Button("Unplug").click();
    DeliverEverything();
    EXPECT_EQ(demo.StatusLine(), "USB Device Not Found");
    EXPECT_EQ(demo.Fact("State:"), "Unplugged");
    EXPECT_TRUE(demo.Button("Plug in").isEnabled());
}

TEST(DemoMode, TheBoardWindowShowsWhatTheBoardPlaysAndTheCaptureKeepsIt) {
    DemoWindows demo(DemoBoard::VmdA);
    const auto heard = demo.startDirectory / "heard";
    std::string error;
    ASSERT_TRUE(demo.world.CaptureTo(heard, error)) << error;
    demo.Open();
    link::BoardProtocol& protocol = demo.window->Controller().Protocol();
    protocol.SetBoardSampleRate(96000);

    // One block of frames with channel 3 at half of full scale, -6 dBFS, the rest silent.
    std::vector<std::uint8_t> block(stream::kStreamBlockBytes);
    stream::Frame frame{};
    frame[2] = 0x40000000;
    std::span<std::uint8_t> rest(block);
    for (std::size_t f = 0; f < stream::FramesPerBlock(96000); ++f)
        rest = stream::EncodeFrame(frame, 96000, rest);
    long length = static_cast<long>(block.size());
    ASSERT_TRUE(protocol.Endpoints().stream->Transfer(block.data(), length));
    ASSERT_TRUE(demo.world.Sink().WaitUntilIdle(std::chrono::seconds(5)));

    demo.boardWindow->Refresh();
    EXPECT_EQ(demo.Fact("Sample rate:"), "96,000 Hz");
    EXPECT_NE(demo.Fact("Stream:"), "0 bytes/s");
    EXPECT_EQ(demo.Fact("Underruns:"), "0");
    const QList<QProgressBar*> meters = demo.boardWindow->findChildren<QProgressBar*>();
    ASSERT_EQ(meters.size(), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(meters[k]->value(), k == 2 ? 54 : 0) << "channel " << k + 1;

    demo.world.Sink().Heard().StopCapture();
    const auto file = heard / "stream-001.wav";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), sim::kWavHeaderBytes);
}

TEST(DemoMode, TraceFileGetsEveryTransferAsAJsonLine) {
    DemoWindows demo(DemoBoard::VmdA);
    const auto trace = demo.startDirectory / "usb.jsonl";
    std::string error;
    ASSERT_TRUE(demo.world.TraceTo(trace, error)) << error;
    demo.Open();

    std::ifstream file(trace);
    std::string line;
    int lines = 0;
    int registerBlocks = 0;
    while (std::getline(file, line)) {
        ++lines;
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        // 34 bytes to the DAC: length 0x22, address 0x90.
        if (line.find("\"endpoint\":\"0x01\"") != std::string::npos &&
            line.find("\"bytes\":\"2290") != std::string::npos) {
            ++registerBlocks;
        }
    }
    EXPECT_GT(lines, 5);
    EXPECT_EQ(registerBlocks, 1) << "the one block of a connection";
}

}  // namespace
}  // namespace velmor8::ui
