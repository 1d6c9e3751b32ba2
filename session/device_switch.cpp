#include "session/device_switch.h"

#include <string_view>

namespace velmor8::session {
namespace {

constexpr std::string_view kSwitch = "--device";

}  // namespace

std::size_t TakeDeviceSwitch(std::span<const std::string> arguments, std::size_t at,
                             std::string& name, std::string& error) {
    const std::string_view argument = arguments[at];
    std::size_t taken = 0;
    if (argument == kSwitch) {
        // A switch that follows is no name: the name is missing.
        const bool named = at + 1 < arguments.size() && !arguments[at + 1].starts_with("-");
        taken = named ? 2 : 1;
        name = named ? arguments[at + 1] : std::string();
    } else if (argument.starts_with(kSwitch) && argument[kSwitch.size()] == '=') {
        taken = 1;
        name = std::string(argument.substr(kSwitch.size() + 1));
    } else {
        return 0;
    }
    if (name.empty())
        error = "--device needs the name of a board: its bus path (1-4.2) or serial number";
    return taken;
}

std::string DeviceSwitchUsage() {
    return "  --device NAME       the board or bridge to work with, when there are several: its\n"
           "                      bus path as the kernel names its USB port (1-4.2: bus 1, hub\n"
           "                      port 4, port 2), or its serial number; velmor8ctl list shows\n"
           "                      both\n";
}

}  // namespace velmor8::session
