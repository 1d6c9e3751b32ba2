// CAboutDlg, the About box. A double-click on its logo toggles the advanced controls of the
// main window, its parent; the box stays open.
#pragma once

#include <QDialog>
#include <QLabel>

namespace velmor8::ui {

class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
    const QLabel& Logo() const { return *m_logo; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* m_logo;
};

}  // namespace velmor8::ui
