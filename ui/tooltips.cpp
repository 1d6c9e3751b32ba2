#include "ui/tooltips.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>

#include "core/field_notes.h"
#include "ui/template_widgets.h"

namespace velmor8::ui {
namespace {

using enum TipWindow;

constexpr int kNamed = -1;

constexpr std::array kTips{
    // The main window.
    ControlTip{Main, 1, "", "Saves the settings and ends the program.", ""},
    ControlTip{Main, 9, "", "Opens the help pages.", ""},
    ControlTip{Main, 1087, "", "The program's version and the board's firmware version.", ""},
    ControlTip{Main, 1089, "",
               "Writes a firmware file into the boot EEPROM of every attached USB bridge.", ""},
    ControlTip{Main, 4, "", "Sets every register to its default for eight channels.", ""},
    ControlTip{Main, 1104, "",
               "Sets the registers for two channels: DACs 3, 4, 7 and 8 play 1, 2, 5 and 6.", ""},
    ControlTip{Main, 1086, "", "Sets the registers for a DSD source.", ""},
    ControlTip{Main, 1090, "",
               "Lists every register in decimal, hexadecimal and binary, changes in red.", ""},
    ControlTip{Main, 1105, "", "Reads the register at Address from the board into Data.", ""},
    ControlTip{Main, 1103, "", "Writes Data into the register at Address on the board.", ""},
    ControlTip{Main, 1092, "", "The register's address, 0 to 16.", ""},
    ControlTip{Main, 1094, "", "The register's value: what to write, or what was read.", ""},
    ControlTip{Main, 1064, "", "Opens the board's test files for the Audio Precision analysers.",
               ""},
    ControlTip{Main, 1057, "", "Plays WAV files on the board, one after another.", ""},
    ControlTip{Main, 1065, "", "Plays a full-scale test tone on the board.", ""},
    ControlTip{Main, 1054, "", "The widths of the four quantizers.", ""},
    ControlTip{Main, 1055, "", "Which channels DACs 3, 4, 7 and 8 play.", ""},
    ControlTip{Main, 1056, "", "The FIR roll-off, the IIR bandwidth and the differential mode.",
               ""},
    ControlTip{Main, 1066, "",
               "The VMD-B's channel mapping, strap, automute loopback and ramp time.", ""},
    ControlTip{Main, 1037, "", "Shows the automute sliders in place of the mode controls, or back.",
               ""},
    ControlTip{Main, 1099, "", "Input, driver, jitter reducer, de-emphasis and serial format.", ""},
    ControlTip{Main, 1100, "", "Modulator gain, DPLL bandwidth and de-emphasis rate.", ""},
    ControlTip{Main, 1036, "", "Dither, rotator input, remapping and notch.", ""},
    ControlTip{Main, 1021, "", "Moves all eight trims together.", ""},
    ControlTip{Main, 1035, "", "", "MuteAll"},
    ControlTip{Main, 1102, "", "", "AutomuteTime"},
    ControlTip{Main, 1023, "", "", "AutomuteThreshold"},
    ControlTip{Main, 1001, "", "Channel 1's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1002, "", "Channel 2's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1006, "", "Channel 3's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1007, "", "Channel 4's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1011, "", "Channel 5's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1012, "", "Channel 6's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1016, "", "Channel 7's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1017, "", "Channel 8's trim: down attenuates in half-dB steps.", ""},
    ControlTip{Main, 1004, "", "Channel 1 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1005, "", "Channel 2 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1009, "", "Channel 3 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1010, "", "Channel 4 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1014, "", "Channel 5 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1015, "", "Channel 6 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1019, "", "Channel 7 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1020, "", "Channel 8 inverted.", "ChannelPolarity"},
    ControlTip{Main, 1101, "", "Moves the trims of channels 1 and 2 together.", ""},
    ControlTip{Main, 1008, "", "Moves the trims of channels 3 and 4 together.", ""},
    ControlTip{Main, 1013, "", "Moves the trims of channels 5 and 6 together.", ""},
    ControlTip{Main, 1018, "", "Moves the trims of channels 7 and 8 together.", ""},

    // The tone generator; its speakers are painted, and found by name.
    ControlTip{ToneGenerator, 1069, "",
               "The tone's frequency in Hz, 1k for 1000: 20 Hz to half the sample rate.", ""},
    ControlTip{ToneGenerator, 1071, "", "Plays the frequency on the chosen channel, or all.", ""},
    ControlTip{ToneGenerator, 1073, "", "", "SerialBits"},
    ControlTip{ToneGenerator, 1076, "", "", "SerialMode"},
    ControlTip{ToneGenerator, 1085, "", "The sample rate the board plays the tone at.", ""},
    ControlTip{ToneGenerator, 1095, "", "Stops the tone and closes the window.", ""},
    ControlTip{ToneGenerator, kNamed, "speaker",
               "Plays the tone on this channel alone; a click beside the speakers plays it on "
               "all.",
               ""},

    // The playlist; its buttons are painted, and found by name.
    ControlTip{Playlist, 1034, "", "The tracks; a double-click plays one.", ""},
    ControlTip{Playlist, 1003, "", "Plays a file's first two channels on all eight.", ""},
    ControlTip{Playlist, 1, "", "Stops the stream and closes the playlist.", ""},
    ControlTip{Playlist, kNamed, "previous", "Plays the track before.", ""},
    ControlTip{Playlist, kNamed, "play", "Plays the chosen track.", ""},
    ControlTip{Playlist, kNamed, "pause", "Pauses the stream, or goes on.", ""},
    ControlTip{Playlist, kNamed, "stop", "Stops the stream.", ""},
    ControlTip{Playlist, kNamed, "next", "Plays the next track.", ""},
    ControlTip{Playlist, kNamed, "add", "Adds WAV files to the list.", ""},
    ControlTip{Playlist, kNamed, "remove", "Takes the chosen track off the list.", ""},

    // The input settings; each list shows the field it edits on its page (FieldTip).
    ControlTip{InputSettings, 1, "", "Keeps the choices.", ""},
    ControlTip{InputSettings, 2, "", "Puts this page's register back as it was.", ""},

    ControlTip{RegisterList, 1110, "",
               "The program's copy of every register; red marks a change since the last refresh.",
               ""},
    ControlTip{RegisterList, 1109, "", "Shows the registers as they are now.", ""},
    ControlTip{RegisterList, 1, "", "Closes the list.", ""},

    ControlTip{Downloader, kNamed, "devices",
               "Every attached USB bridge, with what it runs and how far its programming is.", ""},
    ControlTip{Downloader, kNamed, "overwrite",
               "Programs bridges of other products too: they become Velmor8 boards.", ""},
    ControlTip{Downloader, kNamed, "start",
               "Writes the file into every listed bridge's EEPROM and reads it back.", ""},
    ControlTip{Downloader, kNamed, "close",
               "Closes the downloader; the main window then connects again.", ""},

    ControlTip{About, 1, "", "Closes the box.", ""},

    ControlTip{ApFiles, 1033, "", "Opens the dynamic-range test.", ""},
    ControlTip{ApFiles, 1034, "", "Opens the frequency-response test.", ""},
    ControlTip{ApFiles, 1035, "", "Opens the intermodulation test.", ""},
    ControlTip{ApFiles, 1036, "", "Opens the impulse-response test.", ""},
    ControlTip{ApFiles, 1037, "", "Opens the linearity test.", ""},
    ControlTip{ApFiles, 1038, "", "Opens the oversampling-filter test.", ""},
    ControlTip{ApFiles, 1039, "", "Opens the distortion (THD) test.", ""},
    ControlTip{ApFiles, 1065, "", "The tests for the AP-2322 analyser.", ""},
    ControlTip{ApFiles, 1064, "", "The tests for the AP-2722 analyser.", ""},
    ControlTip{ApFiles, 1, "", "Closes the box.", ""},

    ControlTip{JumperNote, 1, "", "Closes the note.", ""},
    ControlTip{JumperNote, 9, "", "Opens the help page on the jumpers.", ""},
    ControlTip{JumperNote, 1003, "", "Shows this note no more for this input.", ""},

    ControlTip{EmulatedBoard, kNamed, "board", "The emulated board that Plug in plugs in.", ""},
    ControlTip{EmulatedBoard, kNamed, "plug", "Plugs the chosen board in.", ""},
    ControlTip{EmulatedBoard, kNamed, "unplug", "Pulls the board's cable.", ""},
    ControlTip{EmulatedBoard, kNamed, "power-cycle",
               "Unplugs the board and plugs it in again: it boots what its EEPROM holds.", ""},
};

QString Compose(const ControlTip& tip) {
    QString text = QString::fromUtf8(tip.text.data(), static_cast<qsizetype>(tip.text.size()));
    if (tip.field.empty())
        return text;
    const core::FieldNote* note = core::FindFieldNote(tip.field);
    if (!note)
        return text;
    const QString summary =
        QString::fromUtf8(note->summary.data(), static_cast<qsizetype>(note->summary.size()));
    return text.isEmpty() ? summary : text + QLatin1Char('\n') + summary;
}

template <typename Matches>
QString Find(Matches matches) {
    const auto tip = std::ranges::find_if(kTips, matches);
    return tip == kTips.end() ? QString() : Compose(*tip);
}

}  // namespace

std::span<const ControlTip> ControlTips() {
    return kTips;
}

QString TipFor(TipWindow window, int id) {
    if (id == kNamed)
        return {};
    return Find([&](const ControlTip& t) { return t.window == window && t.id == id; });
}

QString TipFor(TipWindow window, std::string_view name) {
    return Find([&](const ControlTip& t) {
        return t.window == window && t.id == kNamed && t.name == name;
    });
}

QString FieldTip(core::Field field) {
    const std::string_view name = core::kRegisterMap[static_cast<std::size_t>(field)].name;
    const core::FieldNote* note = core::FindFieldNote(name);
    return note ? QString::fromUtf8(note->summary.data(),
                                    static_cast<qsizetype>(note->summary.size()))
                : QString();
}

void ApplyTooltips(QWidget& window, TipWindow which) {
    for (QWidget* child : window.findChildren<QWidget*>()) {
        const QVariant id = child->property(kControlIdProperty);
        const QString tip = id.isValid() ? TipFor(which, id.toInt())
                                         : (child->objectName().isEmpty()
                                                ? QString()
                                                : TipFor(which, child->objectName().toStdString()));
        if (!tip.isEmpty())
            child->setToolTip(tip);
    }
}

}  // namespace velmor8::ui
