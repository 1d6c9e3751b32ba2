#include "link/board_name.h"

namespace velmor8::link {

std::string BusPathText(const DeviceLocation& location) {
    if (location.bus <= 0 || location.ports.empty())
        return {};
    std::string text = std::to_string(location.bus) + "-";
    for (std::size_t k = 0; k < location.ports.size(); ++k) {
        if (k > 0)
            text += '.';
        text += std::to_string(location.ports[k]);
    }
    return text;
}

bool BoardName::Matches(std::string_view wanted) const {
    return !wanted.empty() && (wanted == busPath || wanted == serialNumber);
}

std::string BoardName::Text() const {
    if (serialNumber.empty())
        return busPath;
    return busPath.empty() ? "serial " + serialNumber : busPath + " (serial " + serialNumber + ")";
}

}  // namespace velmor8::link
