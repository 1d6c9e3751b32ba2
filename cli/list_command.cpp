// list: every board and bridge attached, as the downloader lists them.
#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "firmware/device_class.h"
#include "link/usb_device.h"

namespace velmor8::cli {
namespace {

// The state a device's class stands for.
const char* StateText(firmware::DeviceClass deviceClass) {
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
        default:
            return "cannot be opened";
    }
}

}  // namespace

Outcome RunList(CommandContext& context) {
    if (!context.arguments.empty())
        return WrongCommandLine(context.console, "list takes no arguments");
    link::CUsbDevice device(context.usb);
    Json devices = Json::Array();
    const int count = device.GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        Json entry = Json::Object();
        entry.Set("index", index);
        std::string line;
        if (device.Open(index)) {
            const firmware::DeviceDescription described = firmware::DescribeOpenDevice(device);
            entry.Set("name", described.name);
            entry.Set("vendor_id", firmware::UsbIdText(described.vendorId));
            entry.Set("product_id", firmware::UsbIdText(described.productId));
            entry.Set("state", StateText(described.deviceClass));
            entry.Set("status", firmware::StatusText(described.deviceClass));
            entry.Set("version", described.version);
            // The device's own strings may hold anything; the JSON escapes them itself.
            line = (described.name.empty() ? "" : PrintableText(described.name) + "  ") +
                   firmware::UsbIdText(described.vendorId) + ":" +
                   firmware::UsbIdText(described.productId) + "  " +
                   StateText(described.deviceClass) + "  version " +
                   PrintableText(described.version);
        } else {
            const link::OpenFailure& failure = device.LastOpenFailure();
            entry.Set("name", nullptr);
            entry.Set("vendor_id", firmware::UsbIdText(failure.vendorId));
            entry.Set("product_id", firmware::UsbIdText(failure.productId));
            entry.Set("state", UnopenedText(failure.reason));
            entry.Set("status", nullptr);
            entry.Set("version", nullptr);
            line = firmware::UsbIdText(failure.vendorId) + ":" +
                   firmware::UsbIdText(failure.productId) + "  " + UnopenedText(failure.reason);
        }
        device.Close();
        context.console.Say(std::to_string(index) + "  " + line);
        devices.Push(std::move(entry));
    }
    Outcome outcome;
    if (count == 0) {
        context.console.Tell("no Velmor8 board or bridge is attached");
        outcome.status = ExitStatus::NoBoard;
    }
    outcome.fields.Set("devices", std::move(devices));
    return outcome;
}

}  // namespace velmor8::cli
