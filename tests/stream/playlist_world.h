// A world for playlist tests: a board that plays its stream in real time and decodes what it
// heard, and a Playlist whose window is a recording view. A finished track is only counted
// here; the test answers it with AnswerTrackEnd, as the window does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stream/playlist.h"
#include "tests/stream/playing_board_world.h"

namespace velmor8::testing {

class RecordingPlaylistView final : public stream::PlaylistView {
public:
    void SetStatus(std::string_view text) override { status = text; }
    void ShowPlaying(bool on) override { playing = on; }
    void ShowPaused(bool on) override { paused = on; }
    void AppendRow(std::string_view text) override { rows.emplace_back(text); }
    void SetRowText(int row, std::string_view text) override {
        rows.at(static_cast<std::size_t>(row)) = text;
    }
    void DeleteLastRow() override {
        rows.pop_back();
        if (selected && *selected >= static_cast<int>(rows.size()))
            selected.reset();
    }
    std::optional<int> SelectedRow() const override { return selected; }
    void SelectRow(int row) override { selected = row; }
    void BringToTop() override { ++raised; }
    std::vector<std::string> ChooseAudioFiles() override { return std::exchange(toChoose, {}); }

    std::string status;
    bool playing = false;
    bool paused = false;
    std::vector<std::string> rows;
    std::optional<int> selected;
    int raised = 0;
    std::vector<std::string> toChoose;  // what the next open-file dialog returns
};

class PlaylistWorld : public PlayingBoardWorld {
public:
    PlaylistWorld() { player->Heard().Record(kRecordLimit); }

    void Add(std::vector<std::string> paths) {
        view.toChoose = std::move(paths);
        playlist.AddFiles();
    }

    bool WaitForTrackEnd(int ends = 1) {
        return WaitFor([&] { return tracksEnded.load() >= ends; });
    }
    // What the window does when the end of a track is reported to it.
    void AnswerTrackEnd() { playlist.TrackEnded(lastEndedStream.load()); }

    // Every frame the board heard since the last call, once it has played all it was sent.
    std::vector<sim::Frame> HeardSoFar() {
        EXPECT_TRUE(player->WaitUntilIdle(kPatience));
        std::vector<sim::Frame> heard = player->Heard().RecordedFrames();
        player->Heard().Record(kRecordLimit);
        return heard;
    }
    std::vector<sim::Frame> HeardAfterStop() {
        playlist.StopStream();
        return HeardSoFar();
    }

    static constexpr std::size_t kRecordLimit = 1 << 20;

    stream::SharedValue forceTwoChannel{0};
    RecordingPlaylistView view;
    std::atomic<int> tracksEnded = 0;
    std::atomic<int> lastEndedStream = 0;
    stream::Playlist playlist{
        {state, control, protocol, time, messages, view, forceTwoChannel, [this](int stream) {
             lastEndedStream = stream;
             ++tracksEnded;
         }}};
};

}  // namespace velmor8::testing
