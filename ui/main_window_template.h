// The main window as a dialog template: every control with its id, kind, caption and
// rectangle in dialog units. The window builds its widgets from this one table, the artwork
// generator draws the frames and titles of its group boxes into the skins from it, and the
// tests hold both against it.
#pragma once

#include <span>

#include "ui/dialog_units.h"

namespace velmor8::ui {

enum class ControlKind {
    DefaultPushButton,  // the button that Enter presses
    PushButton,
    Toggle,  // a check box drawn as a push button that stays down while checked
    StaticText,
    EditBox,
    GroupBox,  // never shown: the skin draws its frame and title
    VolumeSlider,
    MuteSlider,
};

// The id of controls that nothing addresses (the group boxes).
inline constexpr int kNoControlId = -1;

struct ControlTemplate {
    int id = kNoControlId;
    ControlKind kind = ControlKind::StaticText;
    const char* caption = "";  // UTF-8
    DialogRect rect;
    bool tabStop = true;  // static texts and group boxes never take the focus anyway
};

struct WindowTemplate {
    const char* caption;
    int width;  // dialog units
    int height;
    std::span<const ControlTemplate> controls;  // in tab order
};

const WindowTemplate& MainWindowTemplate();

}  // namespace velmor8::ui
