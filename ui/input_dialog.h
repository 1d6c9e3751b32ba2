// CInputDlg, "Input Settings": one page of the DAC's mode fields as up to four picture lists.
// Every choice goes into the register image at once; "Cancel" puts the page's register back.
// What each page shows comes from the page table in core/.
#pragma once

#include <QDialog>
#include <QTreeWidget>
#include <array>

#include "control/controller.h"
#include "core/input_pages.h"
#include "core/stream_control.h"

namespace velmor8::ui {

struct InputDialogContext {
    core::ControlState& state;
    control::Controller& controller;  // the advanced switch and the jumper notes' flags
    core::StreamControl& streams;     // the serial-format lock and the jumper note
};

class CInputDlg final : public QDialog {
public:
    CInputDlg(const InputDialogContext& context, int page, QWidget* parent);

    // List 1034 to 1042.
    QTreeWidget& List(int listId) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;  // "Cancel" and Escape

private:
    void FillPage();
    void OnSelectionChanged(const core::PageList& list, QTreeWidget& widget);

    core::ControlState& m_state;
    control::Controller& m_controller;
    core::StreamControl& m_streams;
    const int m_page;
    const core::PageRestorePoint m_restorePoint;
    std::array<QTreeWidget*, core::kListCount> m_lists{};
};

}  // namespace velmor8::ui
