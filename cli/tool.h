// velmor8ctl from its command line to its exit status.
#pragma once

#include "cli/command_line.h"
#include "cli/console.h"
#include "core/time_source.h"
#include "link/usb_backend.h"

namespace velmor8::cli {

// Runs the invocation's command on this bus, with one board session for it, and writes its
// JSON document; its outcome.
Outcome RunCommand(const Invocation& invocation, link::UsbBackend& usb, core::TimeSource& time,
                   Console& console);

// The whole program: the command line, help and version, the bus (the demo world or the
// boards attached), the command.
int RunVelmor8ctl(int argc, char** argv);

}  // namespace velmor8::cli
