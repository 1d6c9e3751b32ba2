#include "platform/terminal.h"

#include <unistd.h>

namespace velmor8::platform {

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace velmor8::platform
