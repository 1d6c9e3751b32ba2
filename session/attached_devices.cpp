#include "session/attached_devices.h"

#include "link/usb_identities.h"

namespace velmor8::session {

bool AttachedDevice::IsBoard() const {
    return vendorId == link::kBoardVendorId && productId == link::kCurrentFirmwareProductId;
}

std::vector<AttachedDevice> ListAttached(link::CUsbDevice& device) {
    std::vector<AttachedDevice> attached;
    const int count = device.GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        const link::ListedDevice listed = device.Backend().Listed(index);
        attached.push_back(
            {index, {link::BusPathText(listed.location), {}}, listed.vendorId, listed.productId});
    }
    return attached;
}

std::vector<AttachedDevice> DevicesNamed(link::CUsbDevice& device,
                                         const std::vector<AttachedDevice>& attached,
                                         std::string_view name) {
    std::vector<AttachedDevice> named;
    for (const AttachedDevice& candidate : attached) {
        if (!name.empty() && candidate.name.busPath == name)
            named.push_back(candidate);
    }
    if (!named.empty() || name.empty())
        return named;
    for (const AttachedDevice& candidate : attached) {
        if (!link::IsOurDevice(candidate.vendorId, candidate.productId) ||
            !device.Open(candidate.index))
            continue;
        AttachedDevice asked = candidate;
        asked.name.serialNumber = device.GetSerialNumber();
        device.Close();
        if (asked.name.Matches(name))
            named.push_back(asked);
    }
    return named;
}

std::string NameList(const std::vector<AttachedDevice>& devices) {
    std::string text;
    for (std::size_t k = 0; k < devices.size(); ++k) {
        if (k > 0)
            text += k + 1 == devices.size() ? " and " : ", ";
        text += devices[k].name.Text();
    }
    return text;
}

}  // namespace velmor8::session
