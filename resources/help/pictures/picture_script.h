// A script of steps that drives the program's real windows from inside their event loop and
// photographs them. Each step runs once its condition holds; the step after it is already on
// its way when it runs, so a step may open a modal window, whose own event loop then runs the
// next step, which photographs the window and closes it.
#pragma once

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmor8::help {

class PictureScript {
public:
    explicit PictureScript(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // Runs action as the next step.
    void Then(std::string what, std::function<void()> action);
    // Waits until ready holds, then runs action (if any) as the next step.
    void When(std::string what, std::function<bool()> ready, std::function<void()> action = {});

    // Runs every step in the application's event loop. 0 when all of them ran; otherwise
    // the step whose condition never came true has been named on standard error.
    int Run();

    // Saves the widget as the screen would show it, as folder/name.png.
    void Photograph(QWidget& widget, const std::string& name);

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> action;
    };
    void Advance();

    std::filesystem::path m_folder;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    int m_waitedMs = 0;
    bool m_failed = false;
};

// The top-level widget of this class that is shown, or nullptr.
template <typename Window>
Window* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

}  // namespace velmor8::help
