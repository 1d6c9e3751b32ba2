// CListRegDlg, "List of all registers": a modeless window beside the main window that shows
// the program's copy of every register, with red marks for what changed since a row was
// last painted. The main window owns one for its whole life and opens, focuses and
// repaints it; closing tells the main window with WM_APP_REGLIST_CLOSED.
#pragma once

#include <QDialog>
#include <QListWidget>

#include "control/controller.h"
#include "core/register_list_rows.h"

namespace velmor8::ui {

class CListRegDlg final : public QDialog {
public:
    CListRegDlg(const core::ControlState& state, const control::Controller& controller,
                QWidget* parent);

    // Shows the window with nothing red: what the image holds now counts as shown.
    void Open();
    // Every row is painted again at the next paint.
    void Repaint();
    // "Close", Escape and the close box.
    void Close();

    QListWidget& List() const { return *m_list; }
    core::RegisterListRows& Rows() { return m_rows; }

protected:
    void reject() override { Close(); }
    void closeEvent(QCloseEvent* event) override;

private:
    friend class RegisterRowPainter;
    const core::ControlState& m_state;
    const control::Controller& m_controller;
    core::RegisterListRows m_rows;
    QListWidget* m_list;
};

}  // namespace velmor8::ui
