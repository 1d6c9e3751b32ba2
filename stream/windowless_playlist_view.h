// The playlist without a window, for a program that plays files it was given (the command-line
// tool, the playlist's fuzz target): nothing is shown, the file dialog's choice is the file
// last offered, and the selection is the caller's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stream/playlist_view.h"

namespace velmor8::stream {

class WindowlessPlaylistView final : public PlaylistView {
public:
    void SetStatus(std::string_view) override {}
    void ShowPlaying(bool) override {}
    void ShowPaused(bool) override {}
    void AppendRow(std::string_view) override {}
    void SetRowText(int, std::string_view) override {}
    void DeleteLastRow() override {}
    std::optional<int> SelectedRow() const override { return m_selected; }
    void SelectRow(int row) override { m_selected = row; }
    void BringToTop() override {}
    // The offered file once: a second AddFiles without an offer adds nothing.
    std::vector<std::string> ChooseAudioFiles() override { return std::exchange(m_offered, {}); }

    void Offer(const std::string& path) { m_offered = {path}; }

private:
    std::vector<std::string> m_offered;
    std::optional<int> m_selected;
};

}  // namespace velmor8::stream
