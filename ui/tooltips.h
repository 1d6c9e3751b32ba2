// The short tooltip of every control of every window, in one table. A control is found by
// its window and its control id, or by its object name where it has no id; a control that
// edits a register field shows that field's summary from the register-field notes
// (core/field_notes.h), after the table's own words where it has some. The sliders add the
// value they stand at (main_window.cpp), the painted buttons of the tone generator and the
// playlist look their tips up by name.
#pragma once

#include <QString>
#include <span>
#include <string_view>

#include "core/register_map.h"

class QWidget;

namespace velmor8::ui {

enum class TipWindow {
    Main,
    ToneGenerator,
    Playlist,
    InputSettings,
    RegisterList,
    Downloader,
    About,
    ApFiles,
    JumperNote,
    EmulatedBoard,
};

struct ControlTip {
    TipWindow window;
    int id;                  // the control id, or -1 for a control found by name
    std::string_view name;   // the object name of a control without an id
    std::string_view text;   // the table's own words, if any
    std::string_view field;  // the register field it edits, if any
};

std::span<const ControlTip> ControlTips();

// The tip: the table's words, the field's summary, or both on two lines; empty when the table
// has no entry.
QString TipFor(TipWindow window, int id);
QString TipFor(TipWindow window, std::string_view name);
// The summary of a field, for the lists of the input settings, which edit a field of the
// page they show.
QString FieldTip(core::Field field);

// Gives every control of the window that the table names its tip.
void ApplyTooltips(QWidget& window, TipWindow which);

}  // namespace velmor8::ui
