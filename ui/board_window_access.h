// How the demo mode's "Emulated board" window comes back once the user has closed it: it may
// be needed half-way through an upgrade, for the power cycle. Ctrl+E in any of the program's
// windows (the downloader's included) and an entry in the menu that a right click on the main
// window opens show it again where it was.
#pragma once

#include <QObject>
#include <QWidget>

#include "ui/window_place_book.h"

class QAction;

namespace velmor8::ui {

inline constexpr const char* kShowBoardWindowText = "Emulated board window";
inline constexpr const char* kShowBoardWindowKeys = "Ctrl+E";
// The downloader's step after a run, for the emulated board.
inline constexpr const char* kDemoPowerCycleAdvice =
    "Now press \"Power cycle\" in the \"Emulated board\" window (Ctrl+E shows it), so that the "
    "board starts the new firmware; then Close.";

class BoardWindowAccess final : public QObject {
public:
    BoardWindowAccess(QWidget& mainWindow, QWidget& boardWindow, WindowPlaceBook& places);
    ~BoardWindowAccess() override;

    // Shows the board window, beside the main window the first time and where the user put it
    // after that, and brings it to the front.
    void Show();
    // The main window's menu entry.
    QAction& MenuEntry() const { return *m_entry; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_mainWindow;
    QWidget& m_boardWindow;
    WindowPlaceBook& m_places;
    QAction* m_entry;
};

}  // namespace velmor8::ui
