// Ending the process by a termination signal that a program caught to close things in order.
// A shell takes a child that merely exits, whatever its status, as having dealt with the
// signal itself, so a script's loop would go on to its next round after Ctrl-C; a child that
// the signal ended makes the shell stop as well.
#pragma once

#include <string>

namespace velmor8::platform {

// Puts back the signal's default action and raises it again, with everything written out
// first. Called once the program has nothing left to close.
[[noreturn]] void EndBySignal(int signalNumber);

// "SIGINT" and the like.
std::string SignalName(int signalNumber);

// What a shell reports for a process that this signal ended: 128 + its number.
constexpr int ShellStatusOfSignal(int signalNumber) {
    return 128 + signalNumber;
}

}  // namespace velmor8::platform
