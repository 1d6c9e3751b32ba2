// A world for the stream windows' tests: the main window with the real tone generator and
// playlist windows over a board that plays its stream at the programmed rate, with the
// seams' fakes (time, message boxes, documents) and a private start directory.
#pragma once

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <random>

#include "core/main_window_ids.h"
#include "sim/draining_stream_sink.h"
#include "stream/tone_channel_picker.h"
#include "tests/link/board_world.h"
#include "tests/ui/recording_opener.h"
#include "ui/main_window.h"
#include "ui/stream_windows.h"

namespace velmor8::testing {

struct StreamWindowsWorld {
    StreamWindowsWorld()
        : startDirectory(std::filesystem::temp_directory_path() /
                         ("velmor8-streams-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(startDirectory);
        board.ids.push_back(board.bus.Plug(firmware));
        session = std::make_unique<session::BoardSession>(
            session::SessionContext{board.bus, board.state, board.time, board.messages});
        window = std::make_unique<ui::CVelmor8Dlg>(ui::MainWindowContext{
            board.state, board.messages, board.time, *session, streams, startDirectory, documents});
        tone = std::make_unique<ui::ToneGeneratorWindow>(
            ui::ToneDialogContext{streamState, board.state, board.time, board.messages, *window});
        streams.SetToneGeneratorWindow(tone.get());
        ui::PlaylistDialogContext playlistContext{
            streamState, board.state,    window->Controller().Protocol(),
            board.time,  board.messages, forceTwoChannel,
            *window,     *window};
        playlistContext.places = &window->Places();
        playlist = std::make_unique<ui::PlaylistDialogOwner>(std::move(playlistContext));
        streams.SetPlaylistWindows(playlist.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~StreamWindowsWorld() {
        tone->Close();
        playlist->Close();
        window.reset();
        std::filesystem::remove_all(startDirectory);
    }

    ui::CToneGenDlg& PressStreamTone() {
        static_cast<QPushButton*>(window->Control(core::IDC_STREAM_TONE))->click();
        ui::CToneGenDlg* dialog = tone->Dialog();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return *dialog;
    }
    ui::CPlaylistDlg& PressStreamAudio() {
        static_cast<QPushButton*>(window->Control(core::IDC_STREAM_AUDIO))->click();
        ui::CPlaylistDlg* dialog = playlist->Dialog();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return *dialog;
    }
    template <typename Widget>
    static Widget& ControlOf(const ui::CToneGenDlg& dialog, int id) {
        auto* widget = dynamic_cast<Widget*>(dialog.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return *widget;
    }
    static QImage SpeakerArea(ui::CToneGenDlg& dialog, int order) {
        const stream::ToneSpeaker& s = stream::kToneSpeakers[static_cast<std::size_t>(order)];
        return dialog.grab(QRect(QPoint(s.left, s.top), QPoint(s.right - 1, s.bottom - 1)))
            .toImage();
    }

    std::filesystem::path startDirectory;
    BoardWorld board;
    std::shared_ptr<sim::DrainingStreamSink> sink = std::make_shared<sim::DrainingStreamSink>();
    std::shared_ptr<sim::BoardFirmware> firmware =
        std::make_shared<sim::BoardFirmware>(sim::BoardOptions{}, sink);
    stream::StreamState streamState;
    ui::StreamWindows streams{streamState};
    stream::SharedValue forceTwoChannel{0};
    RecordingOpener documents;
    std::unique_ptr<session::BoardSession> session;
    std::unique_ptr<ui::CVelmor8Dlg> window;
    std::unique_ptr<ui::ToneGeneratorWindow> tone;
    std::unique_ptr<ui::PlaylistDialogOwner> playlist;
};

}  // namespace velmor8::testing
