#include "demo/demo_world.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <fstream>
#include <random>

#include "core/main_window_ids.h"
#include "stream/stream_format.h"
#include "tests/controller/controller_world.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"
#include "tests/ui/recording_opener.h"
#include "ui/emulated_board_window.h"
#include "ui/main_window.h"

namespace velmor8::ui {
namespace {

using demo::DemoBoard;
using demo::DemoWorld;

// The demo world with the real main window and emulated board window on it.
struct Demo {
    explicit Demo(DemoBoard board)
        : startDirectory(std::filesystem::temp_directory_path() /
                         ("velmor8-demo-" + std::to_string(std::random_device{}()))),
          world(board) {
        std::filesystem::create_directories(startDirectory);
    }
    ~Demo() {
        boardWindow.reset();
        window.reset();
        std::filesystem::remove_all(startDirectory);
    }

    void Open() {
        window = std::make_unique<CVelmor8Dlg>(MainWindowContext{
            state, messages, time, world.Bus(), streams, startDirectory, documents});
        boardWindow = std::make_unique<EmulatedBoardWindow>(world);
    }
    std::string StatusLine() const {
        return static_cast<QLabel*>(window->Control(core::IDC_STATUS_LINE))->text().toStdString();
    }
    // The emulated board window's button with this caption.
    QPushButton& Button(const char* caption) const {
        for (QPushButton* button : boardWindow->findChildren<QPushButton*>()) {
            if (button->text() == caption)
                return *button;
        }
        ADD_FAILURE() << caption;
        return *boardWindow->findChild<QPushButton*>();
    }
    // The emulated board window's value beside this caption.
    std::string Fact(const char* caption) const {
        const QList<QLabel*> labels = boardWindow->findChildren<QLabel*>();
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i]->text() == caption)
                return labels[i + 1]->text().toStdString();
        }
        return {};
    }
    void Tick() {
        QTimerEvent tick(window->DetectTimer().timerId());
        QCoreApplication::sendEvent(window.get(), &tick);
    }

    std::filesystem::path startDirectory;
    core::ControlState state;
    testing::RecordingTimeSource time;
    testing::RecordingMessages messages;
    std::vector<std::string> log;
    testing::RecordingStreams streams{log};
    testing::RecordingOpener documents;
    DemoWorld world;
    std::unique_ptr<CVelmor8Dlg> window;
    std::unique_ptr<EmulatedBoardWindow> boardWindow;
};

// Device changes and what they set off, each posted by the one before.
void DeliverEverything() {
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

TEST(DemoMode, EachSimulatedBoardIsWhatTheMainWindowFinds) {
    struct Case {
        DemoBoard board;
        int ticks;  // of the chip-probe timer after start-up
        const char* statusLine;
        bool oldFirmwareNotice;
    };
    const Case cases[] = {
        {DemoBoard::VmdA, 0, "USB Connection Established, DAC VMD-A", false},
        {DemoBoard::VmdB, 0, "USB Connection Established, DAC VMD-B", false},
        {DemoBoard::Detecting, 3, "USB Connection Established, DAC detecting", false},
        {DemoBoard::Detecting, 4, "USB Connection Established, DAC VMD-A", false},
        {DemoBoard::OldFirmware, 0, "USB Device Not Found", true},
        {DemoBoard::None, 0, "USB Device Not Found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        Demo demo(c.board);
        demo.Open();
        QCoreApplication::processEvents();
        for (int tick = 0; tick < c.ticks; ++tick)
            demo.Tick();
        EXPECT_EQ(demo.StatusLine(), c.statusLine);
        EXPECT_EQ(!demo.messages.Texts().empty(), c.oldFirmwareNotice);
        EXPECT_EQ(demo.Fact("State:"), c.board == DemoBoard::None ? "Unplugged" : "Plugged in");
    }
}

TEST(DemoMode, TheBoardWindowPlugsUnplugsAndPowerCyclesTheBoard) {
    Demo demo(DemoBoard::None);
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
    Demo demo(DemoBoard::VmdA);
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
    Demo demo(DemoBoard::VmdA);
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
