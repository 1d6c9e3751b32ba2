// CApFilesDlg: the maker's test files for the two Audio Precision analysers, handed to
// whatever program the desktop opens them with. A file that cannot be opened is reported in
// the words of the shell's failure; the dialog stays open.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRadioButton>
#include <optional>
#include <string_view>

#include "core/user_messages.h"
#include "ui/dialog_documents.h"

namespace velmor8::ui {

// The message for a failed open, nothing for success or a failure not worth reporting.
std::optional<std::string_view> ShellFailureMessage(int shellCode);

class CApFilesDlg final : public QDialog {
public:
    CApFilesDlg(const DialogDocuments& documents, core::UserMessages& messages, QWidget* parent);

    // Test 0 ("DNR") to 6 ("THD"), as its button does.
    void OnTestButton(int test);
    QRadioButton& Ap2322Button() const { return *m_ap2322; }
    QRadioButton& Ap2722Button() const { return *m_ap2722; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OpenApFile(std::string_view path);

    DialogDocuments m_documents;
    core::UserMessages& m_messages;
    QPixmap m_background;
    QRadioButton* m_ap2322;
    QRadioButton* m_ap2722;
};

}  // namespace velmor8::ui
