#include "resources/help/pictures/picture_script.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace velmor8::help {
namespace {

// Between steps the windows get time to lay themselves out and paint, and the board to
// answer; a condition is looked at this often.
constexpr int kSettleMs = 60;
constexpr int kPollMs = 20;
// Longer than anything the emulated board takes, even in a sanitizer build on a busy machine.
constexpr int kPatienceMs = 60000;

}  // namespace

void PictureScript::Then(std::string what, std::function<void()> action) {
    m_steps.push_back({std::move(what), {}, std::move(action)});
}

void PictureScript::When(std::string what, std::function<bool()> ready,
                         std::function<void()> action) {
    m_steps.push_back({std::move(what), std::move(ready), std::move(action)});
}

int PictureScript::Run() {
    QTimer::singleShot(0, [this] { Advance(); });
    QApplication::exec();
    return m_failed ? 1 : 0;
}

void PictureScript::Advance() {
    if (m_next == m_steps.size()) {
        QApplication::exit(0);
        return;
    }
    const Step& step = m_steps[m_next];
    if (step.ready && !step.ready()) {
        m_waitedMs += kPollMs;
        if (m_waitedMs > kPatienceMs) {
            std::fprintf(stderr, "make_guide_pictures: gave up waiting: %s\n", step.what.c_str());
            if (const QWidget* modal = QApplication::activeModalWidget()) {
                std::fprintf(stderr, "make_guide_pictures: \"%s\" (%s) was open\n",
                             modal->windowTitle().toUtf8().constData(),
                             modal->metaObject()->className());
            }
            m_failed = true;
            QApplication::exit(1);
            return;
        }
        QTimer::singleShot(kPollMs, [this] { Advance(); });
        return;
    }
    m_waitedMs = 0;
    ++m_next;
    // Before the action, which may not return until a later step has closed its window.
    QTimer::singleShot(kSettleMs, [this] { Advance(); });
    if (step.action)
        step.action();
}

void PictureScript::Photograph(QWidget& widget, const std::string& name) {
    const std::filesystem::path file = m_folder / (name + ".png");
    if (!widget.grab().save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "make_guide_pictures: cannot write %s\n", file.c_str());
        m_failed = true;
        QApplication::exit(1);
    }
}

}  // namespace velmor8::help
