// Writes the guide's register field reference, fields.html, into the folder given as the first
// argument, with the guide's navigation bar read from the file given as the second. Everything on
// the page comes from the program's own tables: the register map, the status texts, the input
// settings pages, the main window's template, the presets and the field notes. So a field that is
// added, moved or renamed shows here at the next build, and a field without a note stops the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_values.h"
#include "core/field_notes.h"
#include "core/input_pages.h"
#include "core/main_window_ids.h"
#include "core/presets.h"
#include "core/status_texts.h"
#include "ui/main_window_template.h"

namespace velmor8::help {
namespace {

using core::Field;
using core::FieldInfo;

std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Quoted(std::string_view text) {
    return "\xE2\x80\x9C" + Escaped(text) + "\xE2\x80\x9D";
}

// --- The main window's template: captions, and the group box a control sits in.

const ui::ControlTemplate* ControlById(int id) {
    for (const ui::ControlTemplate& control : ui::MainWindowTemplate().controls) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

std::string_view Caption(int id) {
    const ui::ControlTemplate* control = ControlById(id);
    return control ? control->caption : "";
}

bool Inside(const ui::DialogRect& inner, const ui::DialogRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

// The title the skin draws over the control's area.
std::string_view GroupOf(int id) {
    const ui::ControlTemplate* control = ControlById(id);
    if (!control)
        return "";
    for (const ui::ControlTemplate& group : ui::MainWindowTemplate().controls) {
        if (group.kind == ui::ControlKind::GroupBox && Inside(control->rect, group.rect))
            return group.caption;
    }
    return "";
}

// A main window control with the title of its area: "Change..." under "Mode Control 1".
std::string ButtonWords(int id) {
    std::string words = Quoted(Caption(id));
    if (const std::string_view group = GroupOf(id); !group.empty())
        words += " under " + Quoted(group);
    return words;
}

// --- Where the window shows a field.

struct PageListOf {
    int page = 0;
    const core::PageList* list = nullptr;
};

std::optional<PageListOf> ListOf(Field field) {
    for (int page = 1; page <= core::kInputPageCount; ++page) {
        for (const core::PageList& list : core::PageTable(page).lists) {
            if (list.field == field)
                return PageListOf{page, &list};
        }
    }
    return std::nullopt;
}

std::optional<core::StatusLine> StatusLineOf(Field field) {
    for (int k = 0; k < core::kStatusLineCount; ++k) {
        const auto line = static_cast<core::StatusLine>(k);
        if (core::StatusLineField(line) == field)
            return line;
    }
    return std::nullopt;
}

// The fields that a main window control sets directly rather than a settings page.
struct MainWindowControl {
    Field field;
    int captionId;  // the control, or the caption that names it
    const char* kind;
};
constexpr MainWindowControl kMainWindowControls[] = {
    {Field::AutomuteThreshold, core::IDC_THRESHOLD_CAPTION, "slider"},
    {Field::AutomuteTime, core::IDC_TIME_CAPTION, "slider"},
    {Field::MuteAll, core::IDC_MUTE_DACS, "toggle"},
    {Field::ChannelPolarity, core::kPolarityBoxIds[0], "toggles, one above each channel's slider"},
};

const char* ShownWhenWords(core::ShownWhen when) {
    switch (when) {
        case core::ShownWhen::Always:
            return "always shown";
        case core::ShownWhen::Advanced:
            return "shown in the advanced mode";
        case core::ShownWhen::AdvancedNotVmdB:
            return "shown in the advanced mode, not on a VMD-B";
        case core::ShownWhen::AdvancedVmdA:
            return "shown in the advanced mode, on a VMD-A only";
        case core::ShownWhen::NotVmdB:
            return "shown except on a VMD-B";
        case core::ShownWhen::VmdBOrAdvanced:
            return "shown on a VMD-B, and on other chips in the advanced mode";
    }
    return "";
}

std::string WindowWords(const FieldInfo& info) {
    std::vector<std::string> places;
    if (const auto list = ListOf(info.field)) {
        places.push_back("the list " + Quoted(list->list->title) +
                         " of <a href=\"input_settings.html#page" + std::to_string(list->page) +
                         "\">input settings page " + std::to_string(list->page) +
                         "</a>, opened by " + ButtonWords(core::kPageButtonIds[list->page - 1]) +
                         "; " + ShownWhenWords(list->list->shown));
    }
    for (const MainWindowControl& control : kMainWindowControls) {
        if (control.field != info.field)
            continue;
        std::string place = "the " + Quoted(Caption(control.captionId)) + " " + control.kind;
        // The automute sliders stand over the mode-control lines, which their view hides.
        if (control.field == Field::AutomuteThreshold || control.field == Field::AutomuteTime)
            place += " of the automute view (" + ButtonWords(core::IDC_AUTOMUTE_CHANGE) + ")";
        else if (const std::string_view group = GroupOf(control.captionId);
                 !group.empty() && control.field != Field::ChannelPolarity)
            place += " under " + Quoted(group);
        places.push_back(place);
    }
    if (const auto line = StatusLineOf(info.field)) {
        places.push_back("a status line under " +
                         Quoted(GroupOf(core::kStatusLineIds[static_cast<std::size_t>(*line)])));
    }
    if (info.field == Field::AutomuteThreshold)
        places.push_back("the line " + Quoted(core::AutomuteThresholdText(208)) + " and the like");
    if (info.field == Field::AutomuteTime)
        places.push_back("the line " + Quoted(core::AutomuteTimeText(4, 4, 96000)) +
                         " and the like");
    std::string words;
    for (std::size_t k = 0; k < places.size(); ++k)
        words += (k == 0 ? "" : "; ") + places[k];
    return words.empty() ? "not shown by the window" : words;
}

// --- What each value reads as.

core::RegisterImage ImageWith(Field field, int value) {
    core::RegisterImage image{};
    core::WriteField(image, field, value);
    return image;
}

std::string ListItemFor(Field field, int value) {
    const auto list = ListOf(field);
    if (!list)
        return "";
    const std::optional<int> item = core::ItemForValue(*list->list, ImageWith(field, value));
    return item ? list->list->items[static_cast<std::size_t>(*item)].text : "";
}

std::optional<std::string> StatusTextFor(Field field, int value) {
    const auto line = StatusLineOf(field);
    if (!line)
        return std::nullopt;
    const auto text = core::ModeControlText(*line, ImageWith(field, value));
    return text ? std::string(*text) : std::string("(the line keeps its previous text)");
}

// A short name for a value, for the defaults: its list item, else its status text.
std::string ValueWords(Field field, int value) {
    std::string words = ListItemFor(field, value);
    if (words.empty()) {
        if (const auto text = StatusTextFor(field, value); text && text->front() != '(')
            words = *text;
    }
    if (field == Field::AutomuteThreshold)
        words = "-" + std::to_string(value) + " dB";
    if (field == Field::AutomuteTime)
        words = core::AutomuteTimeText(value, value, 96000) + " at 96 kHz";
    if (field == Field::ChannelPolarity) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", value);
        words = hex;
    }
    return std::to_string(value) + (words.empty() ? "" : " (" + Escaped(words) + ")");
}

// One row of a field's values table, its cells as HTML.
struct ValueRow {
    std::string value;
    std::string item;  // the list's item
    std::string text;  // what the main window shows
};

// A text the window shows, or nothing.
std::string QuotedOrEmpty(std::string_view text) {
    return text.empty() ? "" : Quoted(text);
}

std::vector<ValueRow> ValueRows(const FieldInfo& info) {
    const Field field = info.field;
    std::vector<ValueRow> rows;
    switch (field) {
        case Field::AutomuteThreshold:
            for (const int t : {0, 1, 50, 104, 127}) {
                rows.push_back({std::to_string(t), "",
                                Quoted(core::AutomuteThresholdText(core::ThresholdSliderPosition(
                                    ImageWith(Field::AutomuteThreshold, t))))});
            }
            rows.push_back({"n", "", "(the threshold slider stands at 2n)"});
            break;
        case Field::AutomuteTime:
            rows.push_back({"0", "", Quoted(core::AutomuteTimeText(0, 0, 96000))});
            for (const int n : {1, 4, 255}) {
                rows.push_back({std::to_string(n), "",
                                Quoted(core::AutomuteTimeText(n, n, 96000)) + " at 96 kHz, " +
                                    Quoted(core::AutomuteTimeText(n, n, 44100)) + " at 44.1 kHz"});
            }
            rows.push_back({"n", "", "(the time slider stands at n)"});
            break;
        case Field::ChannelPolarity:
            for (int bit = 0; bit < info.width; ++bit) {
                rows.push_back(
                    {"bit " + std::to_string(bit) + " set", "",
                     "(channel " + std::to_string(bit + 1) + " inverted, its box down)"});
            }
            break;
        case Field::MuteAll:
            rows.push_back({"0", "", "(box up)"});
            rows.push_back(
                {"1", "",
                 "(box down; every volume label reads " + Quoted(core::kMutedVolumeLabel) + ")"});
            break;
        case Field::NotchDelay:
            for (const int code : core::kNotchCodes)
                rows.push_back({std::to_string(code), QuotedOrEmpty(ListItemFor(field, code)),
                                Quoted(*StatusTextFor(field, code))});
            rows.push_back({"any other", QuotedOrEmpty(ListItemFor(field, 2)),
                            Quoted(*StatusTextFor(field, 2))});
            break;
        default:
            for (int v = 0; v <= info.MaxValue(); ++v) {
                std::string item = QuotedOrEmpty(ListItemFor(field, v));
                if (item.empty() && ListOf(field))
                    item = "(none: the list shows no choice)";
                const std::optional<std::string> text = StatusTextFor(field, v);
                rows.push_back({std::to_string(v), item,
                                !text                  ? ""
                                : text->front() == '(' ? Escaped(*text)
                                                       : Quoted(*text)});
            }
    }
    return rows;
}

// The column of what the main window shows for a value, if it shows anything.
const char* ShownColumn(Field field) {
    if (StatusLineOf(field))
        return "Status line";
    switch (field) {
        case Field::AutomuteThreshold:
        case Field::AutomuteTime:
            return "The line above the sliders";
        case Field::ChannelPolarity:
            return "The \"180\xC2\xB0\" boxes";
        case Field::MuteAll:
            return "The box";
        default:
            return nullptr;
    }
}

void ValuesTable(std::ostream& out, const FieldInfo& info) {
    const bool hasList = ListOf(info.field).has_value();
    const char* shown = ShownColumn(info.field);
    out << "<table class=\"values\"><tr><th>Value</th>";
    if (hasList)
        out << "<th>In the list</th>";
    if (shown)
        out << "<th>" << Escaped(shown) << "</th>";
    out << "</tr>\n";
    for (const ValueRow& row : ValueRows(info)) {
        out << "<tr><td>" << row.value << "</td>";
        if (hasList)
            out << "<td>" << row.item << "</td>";
        if (shown)
            out << "<td>" << row.text << "</td>";
        out << "</tr>\n";
    }
    out << "</table>\n";
}

// --- Chips and defaults.

std::string BitsText(const FieldInfo& info) {
    const int high = info.lowBit + info.width - 1;
    return info.width == 1 ? "bit " + std::to_string(info.lowBit)
                           : "bits " + std::to_string(high) + ".." + std::to_string(info.lowBit);
}

bool OnlyVmdB(const FieldInfo& info) {
    return info.reg >= core::RegistersSent(core::kChipVmdA);
}

int PresetValue(core::Preset preset, int chip, Field field) {
    core::ControlState state;
    state.ChipType = chip;
    core::ApplyPresetRegisters(state, preset, false);
    return core::ReadField(state.RegisterImage, field);
}

struct PresetButton {
    core::Preset preset;
    int id;
};
constexpr PresetButton kPresetButtons[] = {
    {core::Preset::Default, core::IDC_DEFAULT},
    {core::Preset::Default2Ch, core::IDC_DEFAULT_2CH},
    {core::Preset::DsdDefaults, core::IDC_DSD_DEFAULTS},
};

std::string PresetWords(const FieldInfo& info, core::Preset preset) {
    const int vmdB = PresetValue(preset, core::kChipVmdB, info.field);
    if (OnlyVmdB(info))
        return ValueWords(info.field, vmdB) + " on a VMD-B";
    const int vmdA = PresetValue(preset, core::kChipVmdA, info.field);
    if (vmdA == vmdB)
        return ValueWords(info.field, vmdA) + " on both chips";
    return ValueWords(info.field, vmdA) + " on a VMD-A, " + ValueWords(info.field, vmdB) +
           " on a VMD-B";
}

std::string DefaultWords(const FieldInfo& info) {
    std::string words = PresetWords(info, core::Preset::Default);
    std::string others;
    for (const PresetButton& button : kPresetButtons) {
        if (button.preset == core::Preset::Default)
            continue;
        const std::string theirs = PresetWords(info, button.preset);
        if (theirs != words)
            others += "; " + Quoted(Caption(button.id)) + " sets " + theirs;
    }
    return "the " + Quoted(Caption(core::IDC_DEFAULT)) + " preset sets " + words + others;
}

// --- The page.

void FieldSection(std::ostream& out, const FieldInfo& info) {
    const core::FieldNote* note = core::FindFieldNote(info.name);
    out << "<section class=\"field\" id=\"" << info.name << "\">\n<h3><code>" << info.name
        << "</code></h3>\n<p class=\"summary\">" << Escaped(note->summary) << "</p>\n<p>"
        << Escaped(note->explanation) << "</p>\n<dl>\n";
    out << "<dt>Register</dt><dd>" << info.reg << " (<code>" << core::kRegisterNames[info.reg]
        << "</code>), " << BitsText(info) << "; <code>velmor8ctl set " << info.name
        << "=VALUE</code> with a VALUE from 0 to " << info.MaxValue() << "</dd>\n";
    out << "<dt>In the window</dt><dd>" << WindowWords(info) << "</dd>\n";
    out << "<dt>Chips</dt><dd>"
        << (OnlyVmdB(info)
                ? "VMD-B only: register " + std::to_string(info.reg) + " is sent to a VMD-B alone"
                : std::string("VMD-A and VMD-B"))
        << "</dd>\n";
    out << "<dt>Default</dt><dd>" << DefaultWords(info) << "</dd>\n</dl>\n";
    ValuesTable(out, info);
    out << "</section>\n";
}

// Bits that no field covers are never edited by a control; only a whole-register write
// (a preset, a settings file, direct access) changes them.
void UnusedBits(std::ostream& out, int reg) {
    int used = 0;
    for (const FieldInfo& info : core::kRegisterMap) {
        if (info.reg == reg)
            used |= info.Mask();
    }
    std::string bits;
    for (int bit = 7; bit >= 0; --bit) {
        if (!(used & (1 << bit)))
            bits += (bits.empty() ? "" : ", ") + std::to_string(bit);
    }
    if (bits.empty())
        return;
    out << "<p>Bits " << bits << " carry no field: no control edits them, and only a whole "
        << "register write (a preset, a settings file, direct access) changes them.</p>\n";
}

void VolumeRegisters(std::ostream& out) {
    out << "<section id=\"volume\">\n<h2>Registers 0 to 7: <code>Volume1</code> to "
           "<code>Volume8</code></h2>\n<p>The attenuation of channels 1 to 8 in 0.5 dB "
           "steps. The program computes them from the channel's slider and the offset the "
           "board reports for the channel (see <a href=\"main_window.html#volume\">the "
           "volume sliders</a>); <code>velmor8ctl volume</code> sets them by the same rule "
           "and <code>velmor8ctl set Volume3=40</code> writes one as it stands. A value v "
           "reads as the label under the slider:</p>\n<table class=\"values\"><tr><th>Value"
           "</th><th>Slider position (offset 0)</th><th>Label</th></tr>\n";
    for (const int position : {0, 9, 128, 192, 255, 256}) {
        const int value = core::VolumeRegister(position, 0);
        out << "<tr><td>" << value << "</td><td>" << position << "</td><td>"
            << Quoted(core::VolumeLabel(value)) << "</td></tr>\n";
    }
    out << "</table>\n<p>While " << Quoted(Caption(core::IDC_MUTE_DACS))
        << " is down every label reads " << Quoted(core::kMutedVolumeLabel) << ".</p>\n"
        << "</section>\n";
}

void RegisterTable(std::ostream& out) {
    out << "<table class=\"registers\"><tr><th>Address</th><th>Register</th><th>Fields, bit 7 "
           "first</th></tr>\n<tr><td>0 to 7</td><td><code>Volume1</code> to "
           "<code>Volume8</code></td><td><a href=\"#volume\">the eight channels' "
           "attenuation</a></td></tr>\n";
    for (int reg = core::kAutomuteLevel; reg < core::kRegisterCount; ++reg) {
        out << "<tr><td>" << reg << "</td><td><a href=\"#register" << reg << "\"><code>"
            << core::kRegisterNames[reg] << "</code></a></td><td>";
        bool first = true;
        for (const FieldInfo& info : core::kRegisterMap) {
            if (info.reg != reg)
                continue;
            out << (first ? "" : ", ") << "<a href=\"#" << info.name << "\"><code>" << info.name
                << "</code></a> (" << BitsText(info) << ")";
            first = false;
        }
        out << "</td></tr>\n";
    }
    out << "</table>\n";
}

std::string Page(const std::string& navigation) {
    std::ostringstream out;
    out << R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>Register fields - Velmor8 user guide</title>
<link rel="stylesheet" href="guide.css"></head>
<body>
)" << navigation
        << R"(<main>
<h1>Register fields</h1>
<p>Every field of the DAC's 17 registers, under the name that <code>velmor8ctl set</code>
takes (in any letter case), with the window's words for it, what it does, its values with the
texts the window shows for them, the chips that have it and the value the presets give it.
The build writes this page from the program's own tables, so it always matches the program
it came with. A field is written by itself: the other bits of its register keep their
values.</p>
<h2 id="registers">Registers</h2>
)";
    RegisterTable(out);
    VolumeRegisters(out);
    int shownRegister = -1;
    for (const FieldInfo& info : core::kRegisterMap) {
        if (info.reg != shownRegister) {
            shownRegister = info.reg;
            out << "<h2 id=\"register" << info.reg << "\">Register " << info.reg << ": <code>"
                << core::kRegisterNames[info.reg] << "</code>"
                << (OnlyVmdB(info) ? " (VMD-B only)" : "") << "</h2>\n";
            UnusedBits(out, info.reg);
        }
        FieldSection(out, info);
    }
    out << "</main>\n</body></html>\n";
    return out.str();
}

int Run(const std::filesystem::path& folder, const std::filesystem::path& navigationFile) {
    for (const FieldInfo& info : core::kRegisterMap) {
        if (!core::FindFieldNote(info.name)) {
            std::fprintf(stderr, "make_field_reference: %.*s has no note in core/field_notes\n",
                         static_cast<int>(info.name.size()), info.name.data());
            return 1;
        }
    }
    std::ifstream navigationIn(navigationFile, std::ios::binary);
    const std::string navigation{std::istreambuf_iterator<char>(navigationIn), {}};
    if (!navigationIn.is_open() || navigation.empty()) {
        std::fprintf(stderr, "make_field_reference: cannot read %s\n", navigationFile.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / "fields.html";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Page(navigation);
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_field_reference: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace velmor8::help

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_field_reference FOLDER NAVIGATION_BAR\n");
        return 2;
    }
    return velmor8::help::Run(argv[1], argv[2]);
}
