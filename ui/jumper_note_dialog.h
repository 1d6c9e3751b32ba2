// CSPDIFNote, the jumper note: which jumpers the board needs for S/PDIF or for serial
// input, where they are, a "Help" page, and a box that stops the note next time.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <optional>

#include "core/stream_control.h"
#include "ui/dialog_documents.h"

namespace velmor8::ui {

class CSPDIFNote final : public QDialog {
public:
    CSPDIFNote(core::NoteMode mode, const DialogDocuments& documents, QWidget* parent);

    // Shows the note modally. "OK" and the close box answer the do-not-show-again box,
    // which the caller copies into the note's suppress flag; Escape answers nothing, so the
    // flag keeps its value.
    std::optional<bool> Run();

    QCheckBox& DontShowBox() const { return *m_dontShowBox; }
    // The answer of the last closing, as Run() gives it.
    std::optional<bool> Answer() const { return m_answer; }

    const core::NoteMode NoteMode;
    bool m_bDontShow = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

private:
    void CloseCopyingTheBox();

    DialogDocuments m_documents;
    QCheckBox* m_dontShowBox;
    std::optional<bool> m_answer;
};

}  // namespace velmor8::ui
