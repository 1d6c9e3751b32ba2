// What the playlist's behaviour needs from its window: the status line, the two pictures
// that change, the rows of the list with its selection and focus, raising the window and the
// open-file dialog. The playlist dialog implements it; tests record it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor8::stream {

class PlaylistView {
public:
    virtual ~PlaylistView() = default;
    virtual void SetStatus(std::string_view text) = 0;
    // The play picture's playing or normal image; the pause picture's paused or normal one.
    virtual void ShowPlaying(bool playing) = 0;
    virtual void ShowPaused(bool paused) = 0;

    virtual void AppendRow(std::string_view text) = 0;
    virtual void SetRowText(int row, std::string_view text) = 0;
    virtual void DeleteLastRow() = 0;
    // The list selects one row at most.
    virtual std::optional<int> SelectedRow() const = 0;
    // Selects the row and gives the list the focus.
    virtual void SelectRow(int row) = 0;

    virtual void BringToTop() = 0;
    // The open-file dialog for several existing audio files; the chosen paths in its order,
    // none when cancelled.
    virtual std::vector<std::string> ChooseAudioFiles() = 0;
};

}  // namespace velmor8::stream
