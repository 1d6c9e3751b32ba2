#include "ui/window_place_book.h"

#include <QEvent>
#include <algorithm>

#include "ui/window_placement.h"

namespace velmor8::ui {

WindowPlaceBook::WindowPlaceBook(std::filesystem::path file)
    : m_file(std::move(file)), m_places(persist::ReadWindowPlaces(m_file)) {}

void WindowPlaceBook::Place(QWidget& window, const std::string& name,
                            const std::function<QPoint()>& firstPlace) {
    // A window laid out by its layout takes its size when first shown; placing it needs that
    // size now.
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const auto kept = m_places.find(name);
    const bool reachable = kept != m_places.end() &&
                           ReachableOnAScreen(window, QPoint(kept->second.x, kept->second.y));
    window.move(reachable ? QPoint(kept->second.x, kept->second.y) : firstPlace());

    const bool tracked =
        std::ranges::any_of(m_tracked, [&](const Tracked& t) { return t.window == &window; });
    if (!tracked) {
        std::erase_if(m_tracked, [](const Tracked& t) { return t.window.isNull(); });
        m_tracked.push_back({&window, name});
        window.installEventFilter(this);
    }
}

// A window is put away by hiding it, whether it closes, is closed or only hides: where it
// stood then is where it opens next.
bool WindowPlaceBook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide) {
        for (const Tracked& t : m_tracked) {
            if (t.window == watched && t.window->isWindow()) {
                Keep(*t.window, t.name);
                Write();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlaceBook::KeepShownWindows() {
    for (const Tracked& t : m_tracked) {
        if (t.window && t.window->isVisible())
            Keep(*t.window, t.name);
    }
    Write();
}

void WindowPlaceBook::Keep(const QWidget& window, const std::string& name) {
    m_places[name] = {window.x(), window.y()};
}

// A place that cannot be kept costs the user nothing but a window opening elsewhere next
// time, which is not worth a message.
void WindowPlaceBook::Write() const {
    if (!m_file.empty())
        persist::WriteWindowPlaces(m_file, m_places);
}

}  // namespace velmor8::ui
