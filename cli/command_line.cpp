#include "cli/command_line.h"

#include "core/register_map.h"

namespace velmor8::cli {
namespace {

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

ParsedInvocation ParseInvocation(std::span<const std::string> arguments) {
    ParsedInvocation parsed;
    Invocation& invocation = parsed.invocation;
    for (const std::string& argument : arguments) {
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
        switch (demo::TakeDemoSwitch(argument, invocation.demo, parsed.error)) {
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
    return "Usage: velmor8ctl [--simulate[=BOARD]] [--trace=FILE] [--capture=DIR] [--json] "
           "COMMAND ...\n"
           "\"velmor8ctl --help\" lists every command and option.\n";
}

std::string UsageText() {
    return "Usage: velmor8ctl [--simulate[=BOARD]] [--trace=FILE] [--capture=DIR] [--json] "
           "COMMAND ...\n"
           "\n"
           "Drives a Velmor8 eight-channel DAC evaluation board from a shell or a measurement\n"
           "script, as the Velmor8 window does. A command changes on the board what it names\n"
           "and nothing else: connecting reads the board's registers and sends none of its own.\n"
           "\n"
           "Commands:\n"
           "  list                  every board and bridge attached: name, USB identifiers,\n"
           "                        state (board firmware, old firmware, blank, running our\n"
           "                        loader: needs a power cycle, other product), firmware version\n"
           "  show                  the DAC (VMD-A, VMD-B or none) and every register, read from\n"
           "                        the board: value in hex and decimal, its fields, and the\n"
           "                        window's texts for them\n"
           "  set FIELD=VALUE ...   register fields by the names below, in any letter case; a\n"
           "                        whole register as NAME=VALUE (Volume1 ... VolumeConfig) or\n"
           "                        R<n>=VALUE (R0 to R16); values in decimal or hex (0x1E). All\n"
           "                        of them go to the board in one packet, in the order given\n"
           "  volume CH|all DB      channel CH (1 to 8) or all eight to DB decibels, -127.5 to 0\n"
           "                        in 0.5 dB steps, by the sliders' rule with the board's "
           "channel\n"
           "                        offsets; a step no slider position gives is refused, with the\n"
           "                        nearest ones named\n"
           "  mute on|off           the \"Mute DAC's\" switch\n"
           "  preset default|default-2ch|dsd\n"
           "                        the window's \"Default\", \"Default 2-Ch\" and \"DSD "
           "Defaults\";\n"
           "                        muted DACs stay muted\n"
           "  tone [OPTIONS]        the tone generator's full-scale cosine, until the time is up\n"
           "                        or Ctrl-C (which ends it as the window's Close does):\n"
           "      --hz F            20 Hz to half the rate; \"1k\" is 1000 (default 1000)\n"
           "      --rate R          44100, 48000, 88200, 96000, 176400 or 192000 Hz, also as\n"
           "                        44.1k and the like (default 96000)\n"
           "      --bits B          word length 16, 20 or 24 (default: the board's)\n"
           "      --align A         serial format I2S, LJ or RJ (default: the board's)\n"
           "      --channels LIST   comma-separated channels, 1 to 8 or by speaker: AL AR FL FR\n"
           "                        C SUB RL RR (channels 1 to 8 in that order), or all (default)\n"
           "      --seconds S       how long to play (default: until Ctrl-C)\n"
           "  play FILE... [--force-2ch]\n"
           "                        WAV files one after another, each to its last frame; a file\n"
           "                        that cannot play is reported and skipped; Ctrl-C stops the\n"
           "                        stream as the playlist's Stop does. --force-2ch plays the\n"
           "                        first two channels of every file on all eight\n"
           "  load FILE             puts the image of a settings file (the 36 bytes of\n"
           "                        Velmor8.cfg) on the board\n"
           "  save FILE             writes the board's present state as such a settings file;\n"
           "                        one in place keeps its permissions, a link is written\n"
           "                        through to the settings file it names (only to one)\n"
           "  firmware FILE [--yes] writes a firmware file (.iic) into the boot EEPROM of every\n"
           "                        attached bridge and verifies it; asks first unless --yes\n"
           "\n"
           "Fields:\n" +
           FieldNames() +
           "\n"
           "Options:\n"
           "  --json              one JSON document on standard output instead of the text\n"
           "                      (the README describes its shape)\n"
           "  --help, -h          show this text\n"
           "  --version           show the program's version\n"
           "\n"
           "Demo mode, on an emulated board (every run starts with a freshly powered board):\n" +
           demo::DemoSwitchesUsage() +
           "\n"
           "Exit status:\n"
           "  0  done\n"
           "  1  the board or a file failed (standard error names it), or not every file played\n"
           "  2  a wrong command line\n"
           "  3  no board attached, or the board is held by another program (the Velmor8\n"
           "     window, for instance)\n"
           "\n"
           "Example: a 997 Hz tone on the front pair through each of the four IIR filters,\n"
           "five seconds each, for the analyser to read:\n"
           "  for filter in 0 1 2 3; do\n"
           "    velmor8ctl set IirBandwidth=$filter &&\n"
           "    velmor8ctl tone --hz 997 --channels FL,FR --seconds 5 || exit\n"
           "  done\n";
}

}  // namespace velmor8::cli
