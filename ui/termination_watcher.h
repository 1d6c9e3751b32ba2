// SIGTERM, SIGINT and SIGHUP close the main window the way its close request does: an orderly
// shutdown that stops any stream and saves the settings, as a desktop program should when
// the session ends, the user presses Ctrl+C in its terminal or that terminal goes away.
#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/termination_signals.h"

namespace velmor8::ui {

class TerminationWatcher final : public QObject {
public:
    explicit TerminationWatcher(QWidget& window);

private:
    // A message box or dialog that is up goes first, answered as its Escape would; the
    // window closes once its handler has returned.
    void CloseWindow();

    platform::TerminationSignals m_signals;
    QSocketNotifier m_notifier;
    QPointer<QWidget> m_window;
};

}  // namespace velmor8::ui
