// The switch that both programs take to pick one board or bridge among several: --device NAME
// or --device=NAME, NAME being its bus path ("1-4.2", as velmor8ctl list shows it) or its
// serial number.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace velmor8::session {

// Takes the switch at arguments[at], with its name in the same argument or the next one: how
// many arguments it took, 0 when arguments[at] is no --device. A switch without a name takes
// its argument and sets error.
std::size_t TakeDeviceSwitch(std::span<const std::string> arguments, std::size_t at,
                             std::string& name, std::string& error);

// The lines of a usage text that describe it.
std::string DeviceSwitchUsage();

}  // namespace velmor8::session
