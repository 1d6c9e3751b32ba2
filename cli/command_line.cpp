#include "cli/command_line.h"

#include <array>
#include <utility>

#include "cli/tone_options.h"
#include "core/register_map.h"
#include "session/device_switch.h"

namespace velmor8::cli {
namespace {

// The synopsis of the short usage and the help, on two lines; a command's own help names the
// same options on one line, before the command.
constexpr const char* kSynopsis =
    "Usage: velmor8ctl [--device NAME] [--simulate[=BOARD[,BOARD...]]] [--trace=FILE]\n"
    "                  [--capture=DIR] [--json] [-v] COMMAND ...\n";
constexpr std::string_view kUsageStart =
    "Usage: velmor8ctl [--device NAME] [--simulate[=BOARD[,BOARD...]]] [--trace=FILE] "
    "[--capture=DIR] [--json] [-v] ";
constexpr const char* kHelpPointer = "\"velmor8ctl --help\" lists every command and option.\n";

// The sections of the whole text that belong to a command besides its own part.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kCommandSections{{
    {"set", "Fields"},
    {"tone", "What a stream changes"},
    {"play", "What a stream changes"},
}};

// A section of the whole text, from its heading to the blank line after it.
std::string Section(std::string_view text, std::string_view heading) {
    const std::string opening = "\n" + std::string(heading) + ":\n";
    const std::size_t start = text.find(opening);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = text.find("\n\n", start + 1);
    return std::string(text.substr(start + 1, end - start));
}

// A line that opens a command's part of the list: two blanks, then the command's name.
bool OpensCommand(std::string_view line) {
    return line.size() > 2 && line.starts_with("  ") && line[2] != ' ';
}

// The register map's field names, wrapped for the help text.
std::string FieldNames() {
    std::string text;
    std::string line = "   ";
    for (const core::FieldInfo& info : core::kRegisterMap) {
        if (line.size() + info.name.size() + 1 > 88) {
            text += line + "\n";
            line = "   ";
        }
        line += " " + std::string(info.name);
    }
    return text + line + "\n";
}

}  // namespace

std::optional<std::string> CommandUsageText(std::string_view command) {
    const std::string usage = UsageText();
    const std::string commands = Section(usage, "Commands");
    std::string part;
    std::string synopsis;
    std::size_t at = 0;
    while (at < commands.size()) {
        const std::size_t end = commands.find('\n', at);
        const std::string_view line = std::string_view(commands).substr(at, end - at);
        at = end + 1;
        if (OpensCommand(line)) {
            if (!part.empty())
                break;
            const std::string_view rest = line.substr(2);
            if (rest.substr(0, rest.find(' ')) != command)
                continue;
            synopsis = std::string(rest.substr(0, rest.find("  ")));
        }
        if (!synopsis.empty())
            part += std::string(line) + "\n";
    }
    if (part.empty())
        return std::nullopt;
    std::string text = std::string(kUsageStart) + synopsis + "\n\n" + part;
    for (const auto& [name, heading] : kCommandSections) {
        if (name == command)
            text += "\n" + Section(usage, heading);
    }
    return text + "\n" + kHelpPointer;
}

ParsedInvocation ParseInvocation(std::span<const std::string> arguments) {
    ParsedInvocation parsed;
    Invocation& invocation = parsed.invocation;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == kEndOfOptions) {
            optionsEnded = true;
            // The command's own options end here too; it learns so from the marker.
            if (!invocation.command.empty())
                invocation.arguments.push_back(argument);
            continue;
        }
        if (optionsEnded) {
            if (invocation.command.empty()) {
                invocation.command = argument;
                invocation.arguments.push_back(std::string(kEndOfOptions));
            } else {
                invocation.arguments.push_back(argument);
            }
            continue;
        }
        if (const std::size_t taken =
                session::TakeDeviceSwitch(arguments, i, invocation.device, parsed.error)) {
            if (!parsed.error.empty())
                return parsed;
            i += taken - 1;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            invocation.help = true;
            continue;
        }
        if (argument == "--version") {
            invocation.version = true;
            continue;
        }
        if (argument == "--json") {
            invocation.json = true;
            continue;
        }
        if (argument == "-v" || argument == "--verbose" || argument == "-vv") {
            invocation.verbosity += argument == "-vv" ? 2 : 1;
            continue;
        }
        // The demo's file switches take their value after a blank as well as after "=".
        std::string demoSwitch = argument;
        if (argument == "--trace" || argument == "--capture") {
            if (i + 1 == arguments.size()) {
                parsed.error = argument + " needs a value";
                return parsed;
            }
            demoSwitch += "=" + arguments[++i];
        }
        switch (demo::TakeDemoSwitch(demoSwitch, invocation.demo, parsed.error)) {
            case demo::SwitchTaken::Yes:
                continue;
            case demo::SwitchTaken::Wrong:
                return parsed;
            case demo::SwitchTaken::No:
                break;
        }
        if (!invocation.command.empty()) {
            invocation.arguments.push_back(argument);
        } else if (argument.starts_with("-")) {
            parsed.error = "unknown option \"" + argument + "\"";
            return parsed;
        } else {
            invocation.command = argument;
        }
    }
    parsed.error = demo::CheckDemoSwitches(invocation.demo);
    if (parsed.error.empty() && invocation.command.empty() && !invocation.help &&
        !invocation.version)
        parsed.error = "no command given";
    return parsed;
}

std::string ShortUsageText() {
    return std::string(kSynopsis) + kHelpPointer;
}

std::string UsageText() {
    return std::string(kSynopsis) +
           "\n"
           "Drives a Velmor8 eight-channel DAC evaluation board from a shell or a measurement\n"
           "script, as the Velmor8 window does. A command changes on the board what it names\n"
           "and nothing else. Connecting (every command but list and firmware) reads the\n"
           "board's registers, and tells the DAC's kind by the window's chip probe: it writes\n"
           "0xAA to register 9 and 0x55 to register 16, then puts back what the chip held. No\n"
           "settings file and no default is sent. With several boards attached, --device names\n"
           "the one to work with; without it the tool refuses to guess.\n"
           "\n"
           "Commands:\n"
           "  list                  every board and bridge attached: its name (bus path, and\n"
           "                        serial number where it has one), product name, USB\n"
           "                        identifiers, state (board firmware, old firmware, blank,\n"
           "                        running our loader: needs a power cycle, other product),\n"
           "                        firmware version; with --device, that one alone. The\n"
           "                        device's own strings are printed with control characters\n"
           "                        escaped (\\n, \\x1B)\n"
           "  show                  the DAC (VMD-A, VMD-B or none), the channel offsets and every\n"
           "                        register, read from the board: value in hex and decimal, its\n"
           "                        fields, and the window's texts for them. Only what the board\n"
           "                        answered is shown: offsets it did not send are \"not read\"\n"
           "                        (null in the JSON) and make the exit status 1\n"
           "  set FIELD=VALUE ...   register fields by the names below, in any letter case; a\n"
           "                        whole register as NAME=VALUE (Volume1 ... VolumeConfig) or\n"
           "                        R<n>=VALUE (R0 to R16); values in decimal or hex (0x1E).\n"
           "                        They are made one after another in the order given, so where\n"
           "                        two touch the same bits the later one wins (with a warning);\n"
           "                        then each register they named goes to the board once, in one\n"
           "                        packet, by address. Register 16 (VolumeConfig) and its fields\n"
           "                        exist only on a VMD-B\n"
           "  volume CH|all DB      channel CH (1 to 8) or all eight to DB decibels, -127.5 to 0\n"
           "                        in 0.5 dB steps, by the sliders' rule with the board's "
           "channel\n"
           "                        offsets. The sliders' steps grow toward the bottom (none lies\n"
           "                        between -80 dB and the bottom's -127.5 dB), so a step that no\n"
           "                        slider position gives is refused with the nearest ones named;\n"
           "                        set VolumeN=VALUE (twice the dB, 0 to 255) writes any step\n"
           "  mute on|off           the \"Mute DAC's\" switch\n"
           "  preset default|default-2ch|dsd\n"
           "                        the window's \"Default\", \"Default 2-Ch\" and \"DSD "
           "Defaults\";\n"
           "                        muted DACs stay muted\n"
           "  tone [OPTIONS]        the tone generator's cosine or a measurement signal, until "
           "the\n"
           "                        time is up or Ctrl-C (which ends it as the window's Close\n"
           "                        does); see \"What a stream changes\" below:\n" +
           ToneOptionsUsage() +
           "  play FILE... [--force-2ch]\n"
           "                        WAV files (names ending in .wav, in any letter case) one\n"
           "                        after another, each to its last frame. Every file is opened\n"
           "                        once and checked before anything is sent: one that cannot\n"
           "                        play is reported and skipped, and when none can, the board\n"
           "                        is left alone. A file cut short plays what it holds, with a\n"
           "                        warning. Ctrl-C stops the stream as the playlist's Stop\n"
           "                        does. --force-2ch plays the first two channels of every file\n"
           "                        on all eight\n"
           "  load FILE|-           puts the image of a settings file (the 36 bytes of\n"
           "                        Velmor8.cfg) on the board; - reads it from standard input\n"
           "  save FILE|-           writes the board's present state as such a settings file;\n"
           "                        - writes it to standard output (not with --json). The\n"
           "                        window's own flags come from a settings file already at FILE,\n"
           "                        and a file there that is no settings file is left alone; a\n"
           "                        FIFO or a device is written as a stream. A file replaced\n"
           "                        keeps its permissions; a link is written through only to a\n"
           "                        settings file, which is replaced where it is\n"
           "  firmware FILE [--yes] writes a firmware file (.iic) into the boot EEPROM of one\n"
           "                        bridge, the one --device names or the only one attached,\n"
           "                        and verifies it; asks first unless --yes\n"
           "  help [COMMAND]        this text, or what it says of one command (as does\n"
           "                        velmor8ctl COMMAND --help)\n"
           "\n"
           "What a stream changes:\n"
           "    tone and play set the board up for the stream as the window's \"Stream Tone\"\n"
           "    and \"Stream Audio\" do, and leave it so: SpdifSelect=0 (the serial input) and\n"
           "    DpllBandwidth=7 (the DPLL's widest bandwidth, which locks onto the stream's\n"
           "    clock fastest); tone also sets the SerialBits and SerialMode that --bits and\n"
           "    --align ask for, and play puts 0x1E into register 10 (ModeControl1: 24 bit,\n"
           "    left justified, jitter reducer on, de-emphasis bypassed), muted DACs staying\n"
           "    muted. Both list the registers that changed, before and after; a measurement\n"
           "    that needs other values sets them again after the stream.\n"
           "\n"
           "Fields:\n" +
           FieldNames() +
           "\n"
           "Options:\n" +
           session::DeviceSwitchUsage() +
           "  --json              one JSON document on standard output instead of the text\n"
           "                      (the README describes its shape)\n"
           "  --verbose, -v       the diagnostic log on standard error: what the program found\n"
           "                      and did, and what went wrong; twice (-vv) every detail too\n"
           "  --help, -h          show this text; after a command, what it says of that command\n"
           "  --version           show the program's version\n"
           "  --                  ends the options: every argument after it is the command's,\n"
           "                      a file whose name starts with a dash, say\n"
           "\n"
           "Demo mode, on an emulated board (every run starts with a freshly powered board):\n" +
           demo::DemoSwitchesUsage() +
           "                      (--capture DIR and --trace FILE work as well)\n"
           "\n"
           "Exit status:\n"
           "  0  done\n"
           "  1  the board or a file failed (standard error names it), or not every file played;\n"
           "     a board that leaves a transfer unanswered for 10 s ends the command there with\n"
           "     \"the board does not answer\"\n"
           "  2  a wrong command line, or several boards (bridges, for firmware) and no --device\n"
           "  3  no board attached (none by the name --device gives), or the board is held by\n"
           "     another program (the Velmor8 window, for instance), or only a bridge without\n"
           "     board firmware (a blank one, which velmor8ctl firmware FILE programs)\n"
           "    On SIGINT (Ctrl-C), SIGTERM or SIGHUP, tone, play and firmware finish in order\n"
           "    and then end by that signal, so that a calling script stops as well (its shell\n"
           "    reports 130 for Ctrl-C). Other commands end at once.\n"
           "\n"
           "Example: a 997 Hz tone on the front pair through each of the four IIR filters,\n"
           "five seconds each, for the analyser to read:\n"
           "  for filter in 0 1 2 3; do\n"
           "    velmor8ctl set IirBandwidth=$filter &&\n"
           "    velmor8ctl tone --hz 997 --channels FL,FR --seconds 5 || exit\n"
           "  done\n";
}

}  // namespace velmor8::cli
