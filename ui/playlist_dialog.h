// CPlaylistDlg, the playlist window: the list of audio files, the status line, the row of
// picture buttons painted on the skin, "Force 2 Channel" and "Close". Its behaviour is
// stream::Playlist; the window maps widgets, clicks and the track-end message onto it.
// PlaylistDialogOwner makes and closes the window for the main window.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/main_view.h"
#include "stream/playlist.h"
#include "ui/dialog_layouts.h"
#include "ui/window_place_book.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace velmor8::ui {

// Control ids of the window.
inline constexpr int kPlaylistList = 1034;
inline constexpr int kPlaylistStatus = 1089;
inline constexpr int kPlaylistForceTwoChannel = 1003;
inline constexpr int kPlaylistClose = 1;

// The picture button under a click in client pixels, if any.
std::optional<PlaylistButton> PlaylistButtonAt(QPoint point);
// The button's name in the tooltip table.
const char* PlaylistButtonName(PlaylistButton button);

// The open-file dialog for audio files; tests answer it themselves.
using AudioFileChooser = std::function<std::vector<std::string>(QWidget& parent)>;
std::vector<std::string> ChooseAudioFilesWithDialog(QWidget& parent);

struct PlaylistDialogContext {
    stream::StreamState& state;
    core::ControlState& control;
    link::BoardProtocol& protocol;
    core::TimeSource& time;
    core::UserMessages& messages;
    // Keeps "Force 2 Channel" from one opening to the next.
    stream::SharedValue& forceTwoChannel;
    // The main window: the owner of the dialog, whose "Firmware" button the dialog enables
    // again when it closes.
    QWidget& mainWindow;
    control::MainView& mainView;
    AudioFileChooser chooseFiles = ChooseAudioFilesWithDialog;
    // Where the window opened and was put last time; without it the window opens beside the
    // main window every time.
    WindowPlaceBook* places = nullptr;
};

class CPlaylistDlg final : public QDialog, private stream::PlaylistView {
public:
    // onClosed runs when the user has closed the window; the owner deletes it later.
    CPlaylistDlg(const PlaylistDialogContext& context, std::function<void()> onClosed);
    ~CPlaylistDlg() override;

    stream::Playlist& Playlist() { return *m_playlist; }
    QWidget* Control(int id) const;
    // Stops the stream, empties the list and tells the main window; the window hides.
    void ClosePlaylist();
    // Inside one of its own handlers, delivering and dropping the input that queued while a
    // stream stop or clock change held the thread; the window must not be deleted now.
    bool DroppingInput() const { return m_droppingInput; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape does nothing.
    void reject() override {}

private:
    // stream::PlaylistView
    void SetStatus(std::string_view text) override;
    void ShowPlaying(bool playing) override;
    void ShowPaused(bool paused) override;
    void AppendRow(std::string_view text) override;
    void SetRowText(int row, std::string_view text) override;
    void DeleteLastRow() override;
    std::optional<int> SelectedRow() const override;
    void SelectRow(int row) override;
    void BringToTop() override;
    std::vector<std::string> ChooseAudioFiles() override;

    void Press(PlaylistButton button);
    // Runs a playlist action, then drops the input that queued if it held the thread.
    void Run(const std::function<void()>& action);
    void DropQueuedInput();
    void CloseByUser();

    PlaylistDialogContext m_context;
    std::function<void()> m_onClosed;
    QPixmap m_background;
    std::vector<QPixmap> m_buttonPictures;  // in the order of kPlaylistButtons
    QPixmap m_playingPicture;
    QPixmap m_pausedPicture;
    bool m_showPlaying = false;
    bool m_showPaused = false;
    bool m_closed = false;
    bool m_droppingInput = false;
    // What arrived while the window dropped input and is acted on once it has finished.
    std::optional<int> m_trackEndedMeanwhile;
    bool m_deleteWhenDropped = false;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_forceTwoChannel = nullptr;
    std::unique_ptr<stream::Playlist> m_playlist;
};

// Makes the playlist window when "Stream Audio" opens it and closes it for the main window;
// a window the user closed is deleted once its own event has been handled.
class PlaylistDialogOwner {
public:
    explicit PlaylistDialogOwner(PlaylistDialogContext context) : m_context(std::move(context)) {}
    ~PlaylistDialogOwner();

    void Open();
    void Focus();
    void Close();
    CPlaylistDlg* Dialog() const { return m_dialog.get(); }

private:
    PlaylistDialogContext m_context;
    std::unique_ptr<CPlaylistDlg> m_dialog;
};

}  // namespace velmor8::ui
