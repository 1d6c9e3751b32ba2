// The tool's commands. Each takes its own arguments, tells the user what went wrong, says
// what it did in the human text, and returns its outcome with the fields of its JSON document.
#pragma once

#include <span>
#include <string>

#include "cli/board_opening.h"
#include "cli/console.h"
#include "core/time_source.h"
#include "link/usb_backend.h"

namespace velmor8::cli {

struct CommandContext {
    // The run's session on its board, and the bus it is on.
    ToolSession& board;
    core::TimeSource& time;
    Console& console;
    ConsoleMessages& messages;
    std::span<const std::string> arguments;  // after the command's name
};

Outcome RunList(CommandContext& context);
Outcome RunShow(CommandContext& context);
Outcome RunSet(CommandContext& context);
Outcome RunMute(CommandContext& context);
Outcome RunVolume(CommandContext& context);
Outcome RunPreset(CommandContext& context);
Outcome RunTone(CommandContext& context);
Outcome RunPlay(CommandContext& context);
Outcome RunLoad(CommandContext& context);
Outcome RunSave(CommandContext& context);
Outcome RunFirmware(CommandContext& context);

// A command line the command cannot take: the reason and the short usage, exit status 2.
Outcome WrongCommandLine(Console& console, const std::string& reason);

// The board's registers read again and shown as they are now: "board" in the JSON document.
// Fails when the board does not answer the read.
Outcome WithBoardReport(Console& console, session::BoardSession& board, Outcome outcome);

}  // namespace velmor8::cli
