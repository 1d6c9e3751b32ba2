// A world for the fault scenarios: the real controller and the real tone generator over the
// emulated bus, a board that plays its stream in real time, a settings file from an earlier
// run, and the window's device-change events queued until the test lets the window handle
// them, as its event loop would once it is free. Beside it, the checks every scenario ends
// with: the connection line and the controls tell the truth, a change reaches a board that
// is there and the DAC holds the image, and the settings file is a whole save of the image.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "control/controller.h"
#include "core/main_window_ids.h"
#include "persist/config_file.h"
#include "sim/board_firmware.h"
#include "sim/draining_stream_sink.h"
#include "sim/emulated_bus.h"
#include "stream/tone_generator.h"
#include "tests/faults/holding_board.h"
#include "tests/faults/tone_streams.h"
#include "tests/link/board_world.h"
#include "tests/stream/stream_world.h"
#include "tests/stream/tone_world.h"
#include "tests/support/recording_main_view.h"
#include "tests/support/recording_messages.h"
#include "tests/support/recording_time_source.h"

namespace velmor8::testing {

inline constexpr const char* kVmdALine = "USB Connection Established, DAC VMD-A";
inline constexpr const char* kDetectingLine = "USB Connection Established, DAC detecting";
inline constexpr const char* kNoBoardLine = "USB Device Not Found";
inline constexpr const char* kNotAnsweringLine = "USB Device Not Answering";

// What an earlier run saved: trims apart, channels 1-2 and 7-8 locked, registers 8 to 16 away
// from the defaults, the DACs not muted.
inline persist::ConfigRecord EarlierSettings() {
    persist::ConfigRecord record;
    record.TrimPosition = {40, 40, 60, 70, 90, 100, 128, 128};
    record.Registers = {0x70, 0x06, 0x0C, 0x91, 0x24, 0x00, 0x01, 0x00, 0x00};
    record.GroupLock = {true, false, false, true};
    return record;
}

// The tone's rate list, top entry.
inline constexpr int k192kToneIndex = 0;

// Controls that follow the board: enabled while a board with a known DAC is connected,
// disabled otherwise.
inline constexpr int kBoardControlSample[] = {core::IDC_STREAM_TONE,    core::IDC_STREAM_AUDIO,
                                              core::IDC_MUTE_DACS,      core::IDC_DEFAULT,
                                              core::IDC_MODE1_CHANGE,   core::IDC_LIST_REGISTERS,
                                              core::IDC_WRITE,          core::kVolumeSliderIds[2],
                                              core::kPolarityBoxIds[2], core::IDC_THRESHOLD_SLIDER};

class FaultWorld {
public:
    explicit FaultWorld(sim::BoardOptions options = {})
        : board(std::make_shared<sim::BoardFirmware>(options, sink)),
          stand(std::make_shared<HoldingBoard>(board)) {
        startDirectory = std::filesystem::temp_directory_path() /
                         ("velmor8-faults-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(startDirectory);
        EXPECT_TRUE(persist::SaveConfiguration(startDirectory, EarlierSettings()));
        // The window posts one event per notification, from whichever thread plugs.
        bus.SetDeviceChangeCallback([this] { PostDeviceChange(); });
        PlugBoard();
    }

    ~FaultWorld() {
        bus.SetDeviceChangeCallback({});
        EndProgram();
        std::filesystem::remove_all(startDirectory);
    }

    // Start-up, with the board plugged in unless the test pulled it first. The events of the
    // plugging before are the start's own business, not the window's.
    //
    // backend is what the program reaches its board through: the world's own bus, unless a
    // test of the libusb backend gives that one, running over a mocked Linux usbfs that carries
    // this bus's devices. The window's events then come from it, a moment after each change,
    // and the world's own plugs and unplugs wait for them.
    void Start(link::UsbBackend* backend = nullptr) {
        if (backend && backend != &bus) {
            m_eventsComeLater = true;
            backend->SetDeviceChangeCallback([this] { PostDeviceChange(); });
        }
        session = std::make_unique<session::BoardSession>(
            session::SessionContext{backend ? *backend : bus, state, time, messages});
        controller = std::make_unique<control::Controller>(
            control::ControllerContext{view, messages, time, *session, streams, startDirectory});
        tone = std::make_unique<stream::ToneGenerator>(stream::ToneGeneratorContext{
            streamState, state, controller->Protocol(), time, messages, toneView});
        streams.Attach(*tone);
        controller->Start();
        m_queuedEvents = 0;
    }

    // The program's windows close and let their board go, as when the program ends; done
    // before a backend that a test gave is stopped.
    void EndProgram() {
        tone.reset();
        controller.reset();
        session.reset();
    }

    void PlugBoard() {
        AfterTheEvent([&] { boardId = bus.Plug(stand); });
    }
    void UnplugBoard() {
        AfterTheEvent([&] { ASSERT_TRUE(bus.Unplug(boardId)); });
    }
    // A burst of changes on the bus, one letter each: 'u' and 'p' take the board out and put
    // it back, 'o' plugs `other` in (its id into otherId) and 'x' takes it out again.
    void ChangeBus(std::string_view changes, const std::shared_ptr<sim::EmulatedDevice>& other,
                   sim::DeviceId& otherId) {
        for (const char change : changes) {
            switch (change) {
                case 'u':
                    UnplugBoard();
                    break;
                case 'p':
                    PlugBoard();
                    break;
                case 'o':
                    otherId = bus.Plug(other);
                    break;
                default:
                    ASSERT_TRUE(bus.Unplug(otherId));
            }
        }
    }
    // Makes a change on the bus that the program hears of (a plug or an unplug), and returns
    // once the window's event for it is queued.
    template <typename Change>
    void AfterTheEvent(const Change& change) {
        const int seen = m_eventsPosted;
        change();
        if (m_eventsComeLater && controller) {
            ASSERT_TRUE(WaitFor([&] { return m_eventsPosted > seen; })) << "no device change";
        }
    }

    // The window handles every event queued so far, one after another.
    void DeliverDeviceChanges() {
        while (m_queuedEvents > 0) {
            --m_queuedEvents;
            controller->OnDeviceChange(link::kDeviceNodesChanged);
        }
    }
    // The window handles the oldest queued event only.
    void DeliverOneDeviceChange() {
        ASSERT_GT(m_queuedEvents, 0);
        --m_queuedEvents;
        controller->OnDeviceChange(link::kDeviceNodesChanged);
    }
    int QueuedDeviceChanges() const { return m_queuedEvents; }

    std::size_t TraceMark() { return bus.Trace().Entries().size(); }
    // The register blocks that reached a board since the mark.
    std::vector<Bytes> BlocksSince(std::size_t mark) {
        const std::vector<sim::TraceEntry> entries = bus.Trace().Entries();
        std::vector<Bytes> blocks;
        for (std::size_t i = mark; i < entries.size(); ++i) {
            const sim::TraceEntry& entry = entries[i];
            if (entry.endpoint == sim::kCommandEndpoint && !entry.in &&
                entry.status == link::TransferStatus::Completed && entry.bytes.size() >= 34 &&
                entry.bytes[1] == link::kDacWrite) {
                blocks.push_back(entry.bytes);
            }
        }
        return blocks;
    }

    // How the last transfer on this endpoint ended, as the board's side of the bus saw it.
    link::TransferStatus LastStatusOn(std::uint8_t endpoint) {
        const std::vector<sim::TraceEntry> entries = bus.Trace().Entries();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->endpoint == endpoint)
                return entry->status;
        }
        ADD_FAILURE() << "no transfer on endpoint " << int{endpoint};
        return link::TransferStatus::Pending;
    }

    // statusLine: what the main window says of the bus without a board.
    void ExpectNoBoard(const std::string& statusLine = kNoBoardLine) {
        EXPECT_FALSE(controller->IsConnected());
        EXPECT_EQ(view.Text(core::IDC_STATUS_LINE), statusLine);
        EXPECT_EQ(controller->Protocol().Endpoints().command, nullptr);
        EXPECT_FALSE(view.m_timerPeriod.has_value());
        for (int id : kBoardControlSample)
            EXPECT_FALSE(view.IsEnabled(id)) << id;
    }

    // A board whose transfer had to be given up: shown as not answering, its controls
    // disabled, no probe timer, and nothing more goes to it.
    void ExpectBoardNotAnswering() {
        EXPECT_FALSE(controller->IsConnected());
        EXPECT_EQ(view.Text(core::IDC_STATUS_LINE), kNotAnsweringLine);
        EXPECT_FALSE(view.m_timerPeriod.has_value());
        for (int id : kBoardControlSample)
            EXPECT_FALSE(view.IsEnabled(id)) << id;
        const std::size_t mark = TraceMark();
        time.ClearSleeps();
        controller->OnVolumeSlider(2, state.TrimPosition[2]);
        controller->OnTimer();
        EXPECT_EQ(TraceMark(), mark);
        EXPECT_TRUE(time.Sleeps().empty());
    }

    void ExpectBoardWithKnownDac() {
        EXPECT_TRUE(controller->IsConnected());
        EXPECT_EQ(view.Text(core::IDC_STATUS_LINE), kVmdALine);
        EXPECT_FALSE(view.m_timerPeriod.has_value());
        for (int id : kBoardControlSample)
            EXPECT_TRUE(view.IsEnabled(id)) << id;
    }

    // Channel 3's slider moves (its pair is not locked): the whole image goes to the board in
    // one block, and the DAC then holds it.
    void ExpectAChangeGoesThrough(int position) {
        const std::size_t mark = TraceMark();
        controller->OnVolumeSlider(2, position);
        EXPECT_EQ(state.TrimPosition[2], position);
        const std::vector<Bytes> blocks = BlocksSince(mark);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0], RegisterBlock(state.RegisterImage, 16));
        ExpectDacHoldsTheImage();
    }

    // The board goes back in and the window handles what is queued: it connects, receives the
    // image it had in exactly one block, and the DAC holds it.
    void ExpectTheBoardComesBackWith(const core::RegisterImage& image) {
        PlugBoard();
        const std::size_t mark = TraceMark();
        DeliverDeviceChanges();
        ExpectBoardWithKnownDac();
        EXPECT_EQ(state.RegisterImage, image);
        EXPECT_EQ(BlocksSince(mark), std::vector<Bytes>{RegisterBlock(image, 16)});
        ExpectDacHoldsTheImage();
    }

    void ExpectDacHoldsTheImage() {
        const sim::DacRegisters dac = board->DacRegisterContents();
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(dac[r], state.RegisterImage[r] & 0xFF) << "register " << r;
    }

    // The board plays the tone at this rate: a whole ring's worth has gone through.
    bool PlaysAt(int rate) {
        return WaitFor([&] {
            const sim::DrainCounts counts = sink->Counts();
            return counts.rateHz == rate && counts.transfersCompleted >= stream::kStreamBlockCount;
        });
    }

    // After the tone's stream has ended for good, nothing of it is left running.
    void ExpectStreamEnded() {
        EXPECT_FALSE(streamState.ToneRunning.IsSet());
        EXPECT_TRUE(streamState.FeederFinished.IsSet());
        EXPECT_TRUE(streamState.SenderFinished.IsSet());
        EXPECT_TRUE(
            sink->WaitUntilIdle(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)));
    }

    // The board plugged in again connects with the image and plays a tone at 192 kHz once
    // more; then the program ends with the settings saved.
    void ExpectTheBoardStreamsAgain(const core::RegisterImage& image) {
        ExpectTheBoardComesBackWith(image);
        controller->OnStreamTone();
        tone->SelectRate(k192kToneIndex);
        EXPECT_TRUE(PlaysAt(192000));
        tone->Close();
        ExpectStreamEnded();
        ExpectAChangeGoesThrough(170);
        ExpectSettingsIntactAfterShutdown();
    }

    // Shutdown, then the file: exactly one record, whole, of what the program last held.
    void ExpectSettingsIntactAfterShutdown() {
        controller->Shutdown();
        EXPECT_TRUE(view.m_closed);
        const std::filesystem::path file = startDirectory / persist::kConfigFileName;
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.size(), persist::kConfigRecordSize);
        const auto saved = persist::LoadConfiguration(startDirectory);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->TrimPosition, state.TrimPosition);
        for (std::size_t i = 0; i < saved->Registers.size(); ++i)
            EXPECT_EQ(saved->Registers[i], state.RegisterImage[core::kAutomuteLevel + i] & 0xFF);
        EXPECT_EQ(saved->LockAllState, controller->LockAllState());
        EXPECT_EQ(saved->GroupLock, controller->GroupLock());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(startDirectory),
                                std::filesystem::directory_iterator()),
                  1);
    }

    std::filesystem::path startDirectory;
    sim::EmulatedBus bus;
    const std::shared_ptr<sim::DrainingStreamSink> sink =
        std::make_shared<sim::DrainingStreamSink>();
    const std::shared_ptr<sim::BoardFirmware> board;
    const std::shared_ptr<HoldingBoard> stand;
    sim::DeviceId boardId = 0;

    core::ControlState state;
    RecordingTimeSource time;
    RecordingMessages messages;
    RecordingMainView view;
    std::vector<std::string> log;
    stream::StreamState streamState;
    ToneStreams streams{streamState};
    std::unique_ptr<session::BoardSession> session;
    std::unique_ptr<control::Controller> controller;
    RecordingToneView toneView{controller, view, log};
    std::unique_ptr<stream::ToneGenerator> tone;

private:
    void PostDeviceChange() {
        ++m_queuedEvents;
        ++m_eventsPosted;
    }

    std::atomic<int> m_queuedEvents = 0;
    // Every event the window was posted, also those handled since.
    std::atomic<int> m_eventsPosted = 0;
    bool m_eventsComeLater = false;
};

}  // namespace velmor8::testing
