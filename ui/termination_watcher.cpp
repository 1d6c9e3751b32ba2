#include "ui/termination_watcher.h"

#include <QApplication>
#include <QTimer>

namespace velmor8::ui {

TerminationWatcher::TerminationWatcher(QWidget& window)
    : m_notifier(m_signals.ReadFd(), QSocketNotifier::Read), m_window(&window) {
    connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
        if (m_signals.TakeSignals())
            CloseWindow();
    });
}

void TerminationWatcher::CloseWindow() {
    if (!m_window)
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window) {
        // One that refuses to close keeps the program running; another signal tries again.
        if (modal->close())
            QTimer::singleShot(0, this, [this] { CloseWindow(); });
        return;
    }
    m_window->close();
}

}  // namespace velmor8::ui
