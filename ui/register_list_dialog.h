// CListRegDlg, "List of all registers": a modeless window beside the main window that shows
// the program's copy of every register, with red marks for what changed between the last two
// refreshes ("Refresh", or the main window's own repaint of the list). A repaint that the
// system asks for (the window activated, uncovered or exposed) paints the same rows again,
// so it never takes a mark away. The main window owns one for its whole life and opens,
// focuses and refreshes it; closing tells the main window with WM_APP_REGLIST_CLOSED.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <array>

#include "control/controller.h"
#include "core/register_list_rows.h"
#include "ui/dialog_units.h"
#include "ui/window_place_book.h"

namespace velmor8::ui {

inline constexpr PixelSize kRegisterListSize = WindowPixels(186, 254);

class CListRegDlg final : public QDialog {
public:
    CListRegDlg(const core::ControlState& state, const control::Controller& controller,
                WindowPlaceBook& places, QWidget* parent);

    // Shows the window with nothing red: what the image holds now counts as shown. It opens
    // beside the main window the first time, and where the user left it after that.
    void Open();
    // Refreshes the list: the next paint shows the image as it is then, marking what changed
    // since the refresh before.
    void Repaint();
    // "Close", Escape and the close box.
    void Close();

    QListWidget& List() const { return *m_list; }

protected:
    void reject() override { Close(); }
    void closeEvent(QCloseEvent* event) override;

private:
    friend class RegisterRowPainter;
    // The row as the last refresh showed it; a refresh asked for since is taken first.
    const core::RegisterRow& ShownRow(int row);

    const core::ControlState& m_state;
    const control::Controller& m_controller;
    core::RegisterListRows m_rows;
    // Taken at the first paint after a refresh, so that a refresh asked for several times
    // before the window paints marks its changes once, with the image as it is by then.
    std::array<core::RegisterRow, core::kRegisterListRows> m_shownRows{};
    bool m_refreshPending = true;
    WindowPlaceBook& m_places;
    QListWidget* m_list;
};

}  // namespace velmor8::ui
