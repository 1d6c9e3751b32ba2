#include "ui/board_window_access.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include "ui/window_placement.h"

namespace velmor8::ui {
namespace {

bool IsShowKey(const QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return QKeySequence(key.keyCombination()) ==
           QKeySequence(QString::fromLatin1(kShowBoardWindowKeys));
}

}  // namespace

BoardWindowAccess::BoardWindowAccess(QWidget& mainWindow, QWidget& boardWindow,
                                     WindowPlaceBook& places)
    : m_mainWindow(mainWindow), m_boardWindow(boardWindow), m_places(places) {
    // The key is shown beside the entry; the key itself is taken below, for every window.
    m_entry = new QAction(QStringLiteral("%1\t%2").arg(QString::fromLatin1(kShowBoardWindowText),
                                                       QString::fromLatin1(kShowBoardWindowKeys)),
                          &m_mainWindow);
    connect(m_entry, &QAction::triggered, this, [this] { Show(); });
    m_mainWindow.addAction(m_entry);
    m_mainWindow.setContextMenuPolicy(Qt::ActionsContextMenu);
    // A shortcut of the main window would be blocked while the downloader is open over it,
    // which is when the board window is needed most.
    QCoreApplication::instance()->installEventFilter(this);
}

BoardWindowAccess::~BoardWindowAccess() {
    QCoreApplication::instance()->removeEventFilter(this);
}

void BoardWindowAccess::Show() {
    if (!m_boardWindow.isVisible()) {
        m_places.Place(m_boardWindow, kEmulatedBoardPlace,
                       [this] { return PlaceBeside(m_mainWindow, m_boardWindow); });
    }
    m_boardWindow.show();
    m_boardWindow.raise();
    m_boardWindow.activateWindow();
}

bool BoardWindowAccess::eventFilter(QObject* watched, QEvent* event) {
    // Taken at the first widget it is offered to, before a box or list can take it.
    if (watched->isWidgetType() && IsShowKey(*event)) {
        if (event->type() == QEvent::KeyPress)
            Show();
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velmor8::ui
