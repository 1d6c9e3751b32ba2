// list: every board and bridge attached, as the downloader lists them, each by its name.
#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "firmware/device_class.h"
#include "link/board_name.h"
#include "link/usb_device.h"

namespace velmor8::cli {
namespace {

// The state a device's class stands for.
const char* StateText(firmware::DeviceClass deviceClass) {
    // OtherProduct leaves the switch for the text at the end, which also serves any value without
    // a case of its own.
    switch (deviceClass) {
        case firmware::DeviceClass::Blank:
            return "blank";
        case firmware::DeviceClass::NeedPowerCycle:
            return "running our loader: needs a power cycle";
        case firmware::DeviceClass::RunningBoard:
            return "board firmware";
        case firmware::DeviceClass::OldBoard:
            return "old firmware";
        case firmware::DeviceClass::OtherProduct:
            break;
    }
    return "other product";
}

const char* UnopenedText(link::OpenFailure::Reason reason) {
    switch (reason) {
        case link::OpenFailure::Reason::AccessDenied:
            return "cannot be opened: this user is not allowed to";
        case link::OpenFailure::Reason::HeldElsewhere:
            return "cannot be opened: another program holds it";
        // Covers every other reason, so there is a text for each failure.
        default:
            return "cannot be opened";
    }
}

}  // namespace

Outcome RunList(CommandContext& context) {
    if (!context.arguments.empty())
        return WrongCommandLine(context.console, "list takes no arguments");
    link::CUsbDevice device(context.board.Backend());
    // With --device, that one alone; the others are asked for nothing but a serial number.
    const std::string& wanted = context.board.DeviceName();
    Json devices = Json::array();
    const int count = device.GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        Json entry = Json::object();
        entry["index"] = index;
        std::string line;
        const bool opened = device.Open(index);
        link::BoardName name{link::BusPathText(device.Location()), {}};
        if (opened)
            name.serialNumber = device.GetSerialNumber();
        if (!wanted.empty() && !name.Matches(wanted)) {
            device.Close();
            continue;
        }
        entry["bus_path"] = name.busPath;
        entry["serial_number"] =
            name.serialNumber.empty() ? Json(nullptr) : Json(name.serialNumber);
        if (opened) {
            const firmware::DeviceDescription described = firmware::DescribeOpenDevice(device);
            entry["name"] = described.name;
            entry["vendor_id"] = firmware::UsbIdText(described.vendorId);
            entry["product_id"] = firmware::UsbIdText(described.productId);
            entry["state"] = StateText(described.deviceClass);
            entry["status"] = firmware::StatusText(described.deviceClass);
            entry["version"] = described.version;
            // The device's own strings may hold anything; the JSON escapes them itself.
            line = (described.name.empty() ? "" : PrintableText(described.name) + "  ") +
                   firmware::UsbIdText(described.vendorId) + ":" +
                   firmware::UsbIdText(described.productId) + "  " +
                   StateText(described.deviceClass) + "  version " +
                   PrintableText(described.version);
        } else {
            const link::OpenFailure& failure = device.LastOpenFailure();
            entry["name"] = nullptr;
            entry["vendor_id"] = firmware::UsbIdText(failure.vendorId);
            entry["product_id"] = firmware::UsbIdText(failure.productId);
            entry["state"] = UnopenedText(failure.reason);
            entry["status"] = nullptr;
            entry["version"] = nullptr;
            line = firmware::UsbIdText(failure.vendorId) + ":" +
                   firmware::UsbIdText(failure.productId) + "  " + UnopenedText(failure.reason);
        }
        device.Close();
        // The serial number is the device's own string too.
        context.console.Say(PrintableText(name.Text()) + "  " + line);
        devices.push_back(std::move(entry));
    }
    Outcome outcome;
    if (devices.empty()) {
        context.console.Tell(wanted.empty()
                                 ? "no Velmor8 board or bridge is attached"
                                 : "no board or bridge named " + wanted + " is attached");
        outcome.status = ExitStatus::NoBoard;
    }
    outcome.fields["devices"] = std::move(devices);
    return outcome;
}

}  // namespace velmor8::cli
