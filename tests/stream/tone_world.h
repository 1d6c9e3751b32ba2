// A world for the tone generator: a connected board on the emulated bus whose stream
// endpoint plays at the programmed rate and decodes what it hears, the real controller over a
// recording main view, the tone generator over a recording dialog, and what the board heard
// read back as a tone's frequency.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/draining_stream_sink.h"
#include "stream/tone_generator.h"
#include "tests/controller/controller_world.h"

namespace velmor8::testing {

// The dialog's controls as the generator left them; the main window's part goes to the real
// controller and view.
class RecordingToneView final : public stream::ToneGeneratorView {
public:
    RecordingToneView(std::unique_ptr<control::Controller>& controller, RecordingMainView& view,
                      std::vector<std::string>& log)
        : m_controller(controller), m_view(view), m_log(log) {}

    void ShowFrequencyText(std::string_view text) override { frequencyText = text; }
    void ShowChannelLabel(std::string_view text) override { channelLabel = text; }
    void ShowSpeaker(int order, bool on) override {
        speakers[static_cast<std::size_t>(order)] = on;
    }
    void RefreshAll() override {
        m_log.push_back("RefreshAll");
        m_controller->RefreshAll();
    }
    void EnableFirmwareButton() override { m_view.SetEnabled(core::IDC_FIRMWARE, true); }

    std::string frequencyText;
    std::string channelLabel;
    std::array<bool, 8> speakers{};

private:
    std::unique_ptr<control::Controller>& m_controller;
    RecordingMainView& m_view;
    std::vector<std::string>& m_log;
};

struct ToneWorld : ControllerWorld {
    explicit ToneWorld(sim::BoardOptions options = {})
        : firmware(std::make_shared<sim::BoardFirmware>(options, sink)) {
        board.ids.push_back(board.bus.Plug(firmware));
        Start();
        generator = std::make_unique<stream::ToneGenerator>(
            stream::ToneGeneratorContext{streamState, board.state, controller->Protocol(),
                                         board.time, board.messages, toneView});
        board.bus.Trace().Clear();
        board.time.ClearSleeps();
        log.clear();
    }
    ~ToneWorld() { generator.reset(); }

    stream::ToneGenerator& Open() {
        generator->Open();
        return *generator;
    }

    // Command packets since the last call.
    std::vector<Bytes> TakeCommands() {
        std::vector<Bytes> packets = board.CommandsSent();
        board.bus.Trace().Clear();
        return packets;
    }

    // Frames the board plays once everything queued before the call has played: the ring's
    // 64 blocks, and a few more for a block being filled.
    std::vector<sim::Frame> Listen(std::size_t frames, int rate) {
        const std::size_t queued = (stream::kStreamBlockCount + 4) * stream::FramesPerBlock(rate);
        sink->Heard().Record(queued + frames);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sink->Heard().RecordedFrames().size() < queued + frames &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<sim::Frame> heard = sink->Heard().RecordedFrames();
        EXPECT_EQ(heard.size(), queued + frames);
        heard.erase(heard.begin(),
                    heard.begin() + static_cast<std::ptrdiff_t>(std::min(queued, heard.size())));
        return heard;
    }

    std::shared_ptr<sim::DrainingStreamSink> sink = std::make_shared<sim::DrainingStreamSink>();
    std::shared_ptr<sim::BoardFirmware> firmware;
    stream::StreamState streamState;
    RecordingToneView toneView{controller, view, log};
    std::unique_ptr<stream::ToneGenerator> generator;
};

// The word the DAC reads from a decoded sample in this serial format: the decoder reads
// every half frame as left justified, the DAC reads I2S a period later and right justified
// words from the half frame's end.
inline double DacWord(std::int32_t heard, int serialMode, int wordBits) {
    const auto bits = static_cast<std::uint32_t>(heard);
    if (serialMode == stream::kToneI2s)
        return static_cast<std::int32_t>(bits << 1);
    if (serialMode == stream::kToneRightJustified)
        return static_cast<std::int32_t>(bits << (32 - wordBits));
    return heard;
}

// The frequency of one channel of what was heard, from the first to the last rising zero
// crossing, each placed between its two samples.
inline double MeasuredFrequency(const std::vector<sim::Frame>& frames, int channel, int rate,
                                const stream::ToneGenerator& tone) {
    const int mode = tone.AlignmentIndex();
    const int bits = stream::kToneWordBits[static_cast<std::size_t>(tone.WordBitsIndex())];
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double before = DacWord(frames[i - 1][static_cast<std::size_t>(channel)], mode, bits);
        const double now = DacWord(frames[i][static_cast<std::size_t>(channel)], mode, bits);
        if (before < 0 && now >= 0) {
            const double at = static_cast<double>(i - 1) + before / (before - now);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) / (last - first) * rate;
}

}  // namespace velmor8::testing
