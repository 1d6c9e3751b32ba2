// Every URB of each of the programs' flows failed once, in turn, at the kernel interface, through
// the real libusb backend: start-up and connect, a register packet and its echo, the probe of a
// late DAC, the clock sequence, a tone, a playlist track change, each step of a firmware
// upgrade, and a command of the tool. Each flow runs once without a fault to count its URBs,
// then once for each URB with each way of failing it (an error status, a stall, a short
// transfer, one that never completes, the device gone). Every run must end with no more than
// one give-up, the program telling the truth about the board (the connection line, a row's
// status, the tool's exit status and message), the settings file and the EEPROM intact, and
// the next plug-in working. Each flow prints its runs and what the program did.
//
// The suite fails every URB of the short flows (the upgrade's among them) and the first ones
// and a late one of the two streams' (a tone, a track change); VELMOR8_URB_SWEEP=all fails
// every URB of every flow.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/board_opening.h"
#include "cli/tool.h"
#include "firmware/downloader.h"
#include "stream/playlist.h"
#include "tests/firmware/downloader_world.h"
#include "tests/stream/playlist_world.h"
#include "tests/stream/test_wav_files.h"
#include "tests/usbfs/skipping_clock.h"
#include "tests/usbfs/urb_faults.h"
#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

using namespace std::chrono_literals;

// A stream's first URBs, which the suite fails: the commands before it and its first block;
// and a late one, a block of the ring's second round. The whole sweep fails every URB. Under a
// sanitizer, where every run takes several times as long, the suite fails every other one of
// the first.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kFirstUrbStep = 2;
#else
constexpr int kFirstUrbStep = 1;
#endif
constexpr int kAlwaysFailedUrbs = 8;
// A tone or a track plays until this many URBs of the flow have gone, which covers its
// commands and the ring's first round of blocks.
constexpr int kStreamUrbs = 48;
// A run that has not ended by then waits on something that no give-up ends.
constexpr auto kHang = 180s;

bool WholeSweep() {
    const char* sweep = std::getenv("VELMOR8_URB_SWEEP");
    return sweep && std::string_view(sweep) == "all";
}

// The URBs of a flow that the suite fails, counted from 1.
std::vector<int> UrbsToFail(int count, bool streamFlow) {
    std::vector<int> urbs;
    for (int nth = 1; nth <= count; ++nth) {
        if (!streamFlow || WholeSweep() ||
            (nth <= kAlwaysFailedUrbs && (nth - 1) % kFirstUrbStep == 0) ||
            nth == std::min(count, kStreamUrbs)) {
            urbs.push_back(nth);
        }
    }
    return urbs;
}

// The program's give-ups so far: each is a ten-second wait that the test's clock skipped.
int GiveUps() {
    const std::vector<std::chrono::milliseconds> waits = SkippedWaits();
    return static_cast<int>(std::count(waits.begin(), waits.end(), 10'000ms));
}

bool WaitUpTo(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Turns a run that hangs into a failure that names it, where ctest would only time out.
class HangWatch {
public:
    explicit HangWatch(std::string run) : m_run(std::move(run)), m_thread([this] { Watch(); }) {}
    ~HangWatch() {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_signal.notify_all();
        m_thread.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    void Watch() {
        std::unique_lock lock(m_mutex);
        if (!m_signal.wait_for(lock, kHang, [this] { return m_ended; })) {
            std::fprintf(stderr, "hangs: %s\n", m_run.c_str());
            std::abort();
        }
    }

    const std::string m_run;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_ended = false;
    std::thread m_thread;
};

struct Run {
    int urbs = 0;        // URBs of the flow
    bool struck = true;  // the fault met its URB
    std::string did;     // what the program showed, in a few words
};

// One run of a flow, with the nth URB of its own part failed (no fault for nth 0).
using Flow = std::function<Run(UrbFault fault, int nth)>;

// Counts the flow's URBs, fails them in turn and prints what came of it.
void Sweep(const char* name, bool streamFlow, const Flow& flow) {
    Run clean;
    {
        const HangWatch watch(std::string(name) + " without a fault");
        const int before = GiveUps();
        clean = flow(UrbFault::None, 0);
        EXPECT_EQ(GiveUps(), before);
    }
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the flow fails without a fault";
    ASSERT_GT(clean.urbs, 0);
    std::map<std::string, int> outcomes;
    int runs = 0;
    // A stream's later URBs come as its timing has them, so a run may end before its nth.
    int missed = 0;
    for (const int nth : UrbsToFail(clean.urbs, streamFlow)) {
        for (const UrbFault fault : kEveryUrbFault) {
            const std::string label =
                std::string(name) + ", URB " + std::to_string(nth) + ": " + UrbFaultName(fault);
            SCOPED_TRACE(label);
            const HangWatch watch(label);
            const int before = GiveUps();
            const Run run = flow(fault, nth);
            EXPECT_LE(GiveUps() - before, 1);
            ++runs;
            if (!run.struck) {
                EXPECT_TRUE(streamFlow && nth > kStreamUrbs) << "the run ended before its URB";
                ++missed;
                continue;
            }
            ++outcomes[std::string(UrbFaultName(fault)) + ": " + run.did];
            // One failing run says enough, and the next would only repeat it.
            if (::testing::Test::HasFailure())
                return;
        }
    }
    std::ostringstream report;
    report << name << ": " << clean.urbs << " URBs without a fault (" << clean.did << "), " << runs
           << " runs with one failed";
    if (missed > 0)
        report << " (in " << missed << " the stream had ended before it)";
    report << "\n";
    for (const auto& [outcome, count] : outcomes)
        report << "  " << count << " x " << outcome << "\n";
    std::cout << report.str();
    ::testing::Test::RecordProperty("runs", runs);
}

// ---- The window ------------------------------------------------------------------------

// What the window shows once it has handled the events that came (a departure's among them):
// one of the four states of its connection line, consistent with its controls, and the
// message boxes it showed.
std::string WhatTheWindowShows(FaultWorld& world) {
    world.DeliverDeviceChanges();
    // An event that came while the start-up ran, which the world does not queue.
    world.controller->OnDeviceChange(link::kDeviceNodesChanged);
    const std::string line = world.view.Text(core::IDC_STATUS_LINE);
    if (line == kVmdALine) {
        world.ExpectBoardWithKnownDac();
    } else if (line == kNotAnsweringLine) {
        world.ExpectBoardNotAnswering();
    } else if (line == kNoBoardLine) {
        world.ExpectNoBoard();
    } else {
        EXPECT_EQ(line, kDetectingLine);
        EXPECT_EQ(world.view.m_timerPeriod, link::kDetectTimerPeriodMs);
    }
    std::string did = "\"" + line + "\"";
    for (const std::string& text : world.messages.Texts())
        did += ", told \"" + text + "\"";
    return did;
}

bool BoardPlugged(FaultWorld& world) {
    const std::vector<sim::DeviceId> devices = world.bus.Devices();
    return std::find(devices.begin(), devices.end(), world.boardId) != devices.end();
}

// The board pulled (unless it went by itself) and plugged in again: the window connects,
// probing again for a DAC that answers late, the DAC gets the whole image, a change goes
// through, and the settings are saved whole at the end.
void ExpectTheNextPlugWorks(FaultWorld& world) {
    if (BoardPlugged(world))
        world.UnplugBoard();
    world.DeliverDeviceChanges();
    world.ExpectNoBoard();
    world.PlugBoard();
    world.DeliverDeviceChanges();
    for (int tick = 0; tick < 5 && world.view.Text(core::IDC_STATUS_LINE) == kDetectingLine;
         ++tick) {
        world.controller->OnTimer();
    }
    world.ExpectBoardWithKnownDac();
    world.ExpectDacHoldsTheImage();
    world.ExpectAChangeGoesThrough(170);
    world.ExpectSettingsIntactAfterShutdown();
}

// A flow of the window: prepare brings the program to where the flow begins, act is the flow
// with the fault armed.
Run WindowRun(sim::BoardOptions options, const std::function<void(UsbfsWorld&)>& prepare,
              const std::function<void(UsbfsWorld&)>& act, UrbFault fault, int nth) {
    UsbfsWorld usbfs(std::move(options));
    prepare(usbfs);
    UrbFaults& faults = usbfs.usbfs.Faults();
    faults.Arm(nth, fault);
    act(usbfs);
    Run run;
    run.urbs = faults.Submitted();
    run.struck = nth == 0 || faults.Struck();
    faults.Disarm();
    usbfs.usbfs.WaitForDepartures();
    run.did = WhatTheWindowShows(usbfs.world);
    ExpectTheNextPlugWorks(usbfs.world);
    return run;
}

void Started(UsbfsWorld& usbfs) {
    usbfs.Start();
}

TEST(LibusbUrbSweep, StartUpAndConnect) {
    Sweep("start-up and connect", false, [](UrbFault fault, int nth) {
        return WindowRun(
            {}, [](UsbfsWorld&) {}, Started, fault, nth);
    });
}

TEST(LibusbUrbSweep, ARegisterPacketAndItsEcho) {
    Sweep("a register packet and its echo", false, [](UrbFault fault, int nth) {
        return WindowRun(
            {}, Started, [](UsbfsWorld& usbfs) { usbfs.world.controller->OnVolumeSlider(2, 150); },
            fault, nth);
    });
}

// A DAC that answers from the second probe on: the window's timer probes it, and once it has
// answered the register block goes out, twice.
TEST(LibusbUrbSweep, TheProbeOfALateDac) {
    Sweep("the probe of a late DAC", false, [](UrbFault fault, int nth) {
        return WindowRun(
            {.answerFromProbe = 2}, Started,
            [](UsbfsWorld& usbfs) { usbfs.world.controller->OnTimer(); }, fault, nth);
    });
}

TEST(LibusbUrbSweep, TheClockSequence) {
    Sweep("the clock sequence", false, [](UrbFault fault, int nth) {
        return WindowRun(
            {}, Started,
            [](UsbfsWorld& usbfs) { usbfs.world.controller->Protocol().SetBoardSampleRate(48000); },
            fault, nth);
    });
}

// Until the flow's URBs have gone, or nothing more goes for a quarter of a second (a stream
// held up by a block that never ends, or one whose board has gone).
void AwaitStreamUrbs(UsbfsWorld& usbfs) {
    UrbFaults& faults = usbfs.usbfs.Faults();
    int seen = -1;
    auto lastChange = std::chrono::steady_clock::now();
    WaitUpTo(5s, [&] {
        const int submitted = faults.Submitted();
        if (submitted >= kStreamUrbs)
            return true;
        if (submitted != seen) {
            seen = submitted;
            lastChange = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - lastChange > 250ms;
    });
}

TEST(LibusbUrbSweep, ATone) {
    Sweep("a tone", true, [](UrbFault fault, int nth) {
        return WindowRun(
            {}, Started,
            [](UsbfsWorld& usbfs) {
                FaultWorld& world = usbfs.world;
                world.controller->OnStreamTone();
                AwaitStreamUrbs(usbfs);
                world.tone->Close();
                world.ExpectStreamEnded();
            },
            fault, nth);
    });
}

// Two short tracks at two rates, each shorter than the ring. The first plays to its end, and
// the end's answer (as the window gives it) starts the second: the first stream's stop, the
// clock sequence for the new rate, and the second stream, which plays to its end as well.
TEST(LibusbUrbSweep, APlaylistTrackChange) {
    constexpr std::int64_t kFrames = 2000;
    TestFolder folder;
    const std::vector<std::string> tracks{
        folder.Wav("first.wav", SampleFormat::Pcm16, 44100, 2, kFrames),
        folder.Wav("second.wav", SampleFormat::Pcm16, 48000, 2, kFrames)};
    std::optional<RecordingPlaylistView> view;
    std::optional<stream::Playlist> playlist;
    stream::SharedValue forceTwoChannel{0};
    std::atomic<int> ended = 0;
    std::atomic<int> endedStream = 0;
    Sweep("a playlist track change", true, [&](UrbFault fault, int nth) {
        return WindowRun(
            {},
            [&](UsbfsWorld& usbfs) {
                usbfs.Start();
                FaultWorld& world = usbfs.world;
                ended = 0;
                view.emplace();
                playlist.emplace(stream::PlaylistContext{
                    world.streamState, world.state, world.controller->Protocol(), world.time,
                    world.messages, *view, forceTwoChannel, [&](int stream) {
                        endedStream = stream;
                        ++ended;
                    }});
                view->toChoose = tracks;
                playlist->AddFiles();
                playlist->PlayCurrentTrack();
                EXPECT_TRUE(WaitFor([&] { return ended == 1; }));
                EXPECT_TRUE(world.sink->WaitUntilIdle(10s));
            },
            [&](UsbfsWorld& usbfs) {
                playlist->TrackEnded(endedStream);
                // The second track to its end, unless its stream is held up or its board gone.
                UrbFaults& faults = usbfs.usbfs.Faults();
                int seen = -1;
                auto lastChange = std::chrono::steady_clock::now();
                WaitUpTo(5s, [&] {
                    if (ended == 2)
                        return true;
                    if (faults.Submitted() != seen) {
                        seen = faults.Submitted();
                        lastChange = std::chrono::steady_clock::now();
                    }
                    return std::chrono::steady_clock::now() - lastChange > 250ms;
                });
                playlist->Close();
                playlist.reset();
                usbfs.world.ExpectStreamEnded();
            },
            fault, nth);
    });
}

// ---- The firmware upgrade ----------------------------------------------------------------

// An old board's bridge gets a small file: the loader's records, its start, the EEPROM's probe,
// the marker's 0xFF, the rest, the read-back and the marker, each a control transfer. The row
// says what happened, and the EEPROM holds the old image whole, the new one whole, or one that
// boots blank, never a marker over anything else; power-cycled, the bridge takes the file and
// boots it.
Run UpgradeRun(UrbFault fault, int nth) {
    const Bytes file = CurrentFirmwareImage(600);
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    world.UnplugBoard();
    const auto bridge = std::make_shared<sim::Fx2Bridge>(OldBoard());
    sim::DeviceId id = world.bus.Plug(bridge);
    usbfs.libusb.emplace();
    ReportPump pump;
    Run run;
    {
        firmware::Downloader downloader(*usbfs.libusb, firmware::FirmwareFile{file}, pump);
        downloader.FillList();
        EXPECT_EQ(downloader.Rows()[0].status, "Old velmor8");
        UrbFaults& faults = usbfs.usbfs.Faults();
        faults.Arm(nth, fault);
        EXPECT_TRUE(downloader.Start());
        pump.RunToEnd(downloader);
        run.urbs = faults.Submitted();
        run.struck = nth == 0 || faults.Struck();
        faults.Disarm();
        usbfs.usbfs.WaitForDepartures();

        const firmware::DeviceRow& row = downloader.Rows()[0];
        run.did = "\"" + row.status + "\"";
        const Bytes cells = bridge->EepromContent();
        const bool oldWhole = StartsWith(cells, OldFirmwareImage());
        const bool newWhole = StartsWith(cells, file);
        EXPECT_TRUE(oldWhole || newWhole || (cells[0] != 0xC0 && cells[0] != 0xC2));
        // Finished only when it is; untouched (a bridge gone before its turn) as listed;
        // otherwise failed.
        if (row.state == firmware::RowState::Finished)
            EXPECT_TRUE(newWhole);
        else if (row.state == firmware::RowState::Idle)
            EXPECT_TRUE(oldWhole && row.status == "Old velmor8") << row.status;
        else
            EXPECT_EQ(row.status.rfind("Failed", 0), 0u) << row.status;
        run.did += oldWhole ? ", old image kept" : newWhole ? ", new image in" : ", boots blank";

        // Power-cycled (or plugged in again), the bridge is what its EEPROM holds and takes the
        // file; power-cycled again, it boots it.
        const std::vector<sim::DeviceId> devices = world.bus.Devices();
        if (std::find(devices.begin(), devices.end(), id) != devices.end())
            world.bus.Unplug(id);
        EXPECT_TRUE(WaitUpTo(10s, [&] { return usbfs.libusb->DeviceCount() == 0; }));
        id = world.bus.Plug(bridge);
        EXPECT_TRUE(WaitUpTo(10s, [&] { return usbfs.libusb->DeviceCount() == 1; }));
        downloader.OnDeviceChange();
        EXPECT_EQ(downloader.Rows()[0].status, oldWhole   ? "Old velmor8"
                                               : newWhole ? "Running velmor8"
                                                          : "Blank");
        EXPECT_TRUE(downloader.Start());
        pump.RunToEnd(downloader);
        EXPECT_EQ(downloader.Rows()[0].state, firmware::RowState::Finished);
    }
    id = world.bus.Replug(id);
    EXPECT_NE(bridge->Board(), nullptr);
    EXPECT_TRUE(StartsWith(bridge->EepromContent(), file));
    return run;
}

TEST(LibusbUrbSweep, EachStepOfAFirmwareUpgrade) {
    Sweep("each step of a firmware upgrade", false, UpgradeRun);
}

// ---- The tool --------------------------------------------------------------------------

struct ToolRan {
    cli::ExitStatus status;
    std::string err;
};

ToolRan RunTool(link::UsbBackend& usb, core::TimeSource& time,
                const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console(out, err, in, false, false);
    return {cli::RunCommand(cli::ParseInvocation(arguments).invocation, usb, time, console).status,
            err.str()};
}

// velmor8ctl set MuteAll=1: the connection (offsets, the probe that puts back what it wrote),
// the registers read, the write and its answer, the registers read again. It ends done with the
// DACs muted and nothing else changed, or failed (or without a board) with the reason told,
// having changed nothing but what it names unless it says so; the next run works.
Run ToolRun(UrbFault fault, int nth) {
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    const sim::DacRegisters before = world.board->DacRegisterContents();
    usbfs.libusb.emplace();
    UrbFaults& faults = usbfs.usbfs.Faults();
    faults.Arm(nth, fault);
    const ToolRan ran = RunTool(*usbfs.libusb, world.time, {"set", "MuteAll=1"});
    Run run;
    run.urbs = faults.Submitted();
    run.struck = nth == 0 || faults.Struck();
    faults.Disarm();
    usbfs.usbfs.WaitForDepartures();
    sim::DacRegisters after = world.board->DacRegisterContents();
    const bool muted = (after[10] & 1) != 0;
    after[10] = before[10];
    const bool othersKept = after == before;
    switch (ran.status) {
        case cli::ExitStatus::Done:
            EXPECT_TRUE(muted);
            EXPECT_TRUE(othersKept);
            EXPECT_EQ(ran.err, "");
            break;
        case cli::ExitStatus::Failed:
        case cli::ExitStatus::NoBoard:
            EXPECT_NE(ran.err, "");
            if (!othersKept) {
                EXPECT_TRUE(ran.err.find("did not take back") != std::string::npos ||
                            ran.err.find(cli::kBoardDoesNotAnswer) != std::string::npos ||
                            ran.err.find("went away") != std::string::npos)
                    << ran.err;
            }
            break;
        default:
            ADD_FAILURE() << "exit status " << static_cast<int>(ran.status);
    }
    run.did = "exit " + std::to_string(static_cast<int>(ran.status));
    if (!ran.err.empty())
        run.did += ", " + ran.err.substr(0, ran.err.find('\n'));

    if (!BoardPlugged(world)) {
        EXPECT_TRUE(WaitUpTo(10s, [&] { return usbfs.libusb->DeviceCount() == 0; }));
        world.PlugBoard();
        EXPECT_TRUE(WaitUpTo(10s, [&] { return usbfs.libusb->DeviceCount() == 1; }));
    }
    const ToolRan again = RunTool(*usbfs.libusb, world.time, {"set", "MuteAll=0"});
    EXPECT_EQ(again.status, cli::ExitStatus::Done) << again.err;
    EXPECT_EQ(world.board->DacRegisterContents()[10] & 1, 0);
    return run;
}

TEST(LibusbUrbSweep, AToolCommand) {
    Sweep("velmor8ctl set", false, ToolRun);
}

}  // namespace
}  // namespace velmor8::testing::usbfs
