// CAboutDlg, the About box. A double-click on its logo toggles the advanced controls of the
// main window, its parent; the box stays open. Below the program's version it names the
// firmware version of the connected board, where a user looks for it after an upgrade.
#pragma once

#include <QDialog>
#include <QLabel>
#include <string>

namespace velmor8::ui {

inline constexpr const char* kNoBoardLine = "No board connected";

// "Board firmware 1.1 demo".
std::string BoardFirmwareLine(const std::string& version);

class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent, const std::string& boardLine = kNoBoardLine);
    const QLabel& Logo() const { return *m_logo; }
    const QLabel& BoardLine() const { return *m_boardLine; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* m_logo;
    QLabel* m_boardLine;
};

}  // namespace velmor8::ui
