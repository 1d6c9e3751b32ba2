// Where each of the program's windows opens: where the user last put it, in this run or an
// earlier one, as long as it can still be reached there on a screen; otherwise where the
// window asks to open the first time. The places are kept in the user's configuration folder
// (persist/window_places.h), written when a window is put away and at the end of the run.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "persist/window_places.h"

namespace velmor8::ui {

// The names the windows are kept under.
inline constexpr const char* kMainWindowPlace = "main";
inline constexpr const char* kToneGeneratorPlace = "tone-generator";
inline constexpr const char* kPlaylistPlace = "playlist";
inline constexpr const char* kRegisterListPlace = "register-list";
inline constexpr const char* kEmulatedBoardPlace = "emulated-board";

class WindowPlaceBook final : public QObject {
public:
    // Reads the places kept in the file; with an empty path they last only for this run.
    explicit WindowPlaceBook(std::filesystem::path file);

    // Moves the window, not shown yet or hidden, to where it was last put, or to firstPlace()
    // when it has no place or its place is off every screen now. From now on the place it
    // stands at when it is put away is kept.
    void Place(QWidget& window, const std::string& name, const std::function<QPoint()>& firstPlace);
    // Keeps where every window shown now stands and writes the file: for the end of the run.
    void KeepShownWindows();

    const persist::WindowPlaces& Places() const { return m_places; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tracked {
        QPointer<QWidget> window;
        std::string name;
    };
    void Keep(const QWidget& window, const std::string& name);
    void Write() const;

    const std::filesystem::path m_file;
    persist::WindowPlaces m_places;
    std::vector<Tracked> m_tracked;
};

}  // namespace velmor8::ui
