// Whether the program's standard output goes to a terminal, where a progress line may be
// redrawn in place; a pipe or a file gets whole lines only.
#pragma once

namespace velmor8::platform {

bool StandardOutputIsTerminal();

}  // namespace velmor8::platform
