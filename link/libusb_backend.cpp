// libusb behind the backend interface. Two kinds of thread meet here: the callers (the user
// interface, the stream sender, the downloader's worker) count, open, submit, wait and cancel;
// the backend's event thread runs libusb's callbacks, which only record a result and wake
// whoever waits for it. (A caller inside a synchronous libusb call, such as reading the product
// name, may run a callback too; they are written to run anywhere.) Beside each shared member it
// says who writes it and who reads it.
#include "link/libusb_backend.h"

#include "diag/log.h"
#include "link/usb_identities.h"
#include "platform/thread_priority.h"

#include <libusb.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmor8::link {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxDevices = 255;
constexpr int kInterface = 0;
// How long the event thread waits for libusb before it looks at its stop flag again.
constexpr std::chrono::microseconds kEventSlice = 100ms;
// Without hotplug support in libusb, the event thread compares our devices this often.
constexpr auto kPollInterval = 500ms;

struct UnrefDevice {
    void operator()(libusb_device* device) const { libusb_unref_device(device); }
};
// A reference of ours to a libusb device, which keeps it valid while we hold it.
using DeviceRef = std::unique_ptr<libusb_device, UnrefDevice>;

// Where a device sits: its bus, the hub ports down to it, its address. Sorting by it gives the
// same order at every count, and with the address a re-plug into the same port differs too.
struct BusPosition {
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;
    std::uint8_t address = 0;

    auto operator<=>(const BusPosition&) const = default;
};

struct AttachedDevice {
    BusPosition position;
    DeviceRef device;
};

BusPosition PositionOf(libusb_device* device) {
    std::array<std::uint8_t, 7> ports{};  // libusb reports at most seven levels
    const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    BusPosition position;
    position.bus = libusb_get_bus_number(device);
    if (depth > 0) {
        position.ports.assign(ports.begin(), ports.begin() + depth);
    }
    position.address = libusb_get_device_address(device);
    return position;
}

// Only the identities of our bridge are listed: another maker's product built on the same
// bridge chip carries the chip maker's vendor identifier too, and must never be opened (the
// claim would take it from its own driver).
bool IsOurs(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    return libusb_get_device_descriptor(device, &descriptor) == 0 &&
           IsOurDevice(descriptor.idVendor, descriptor.idProduct);
}

// Our devices on the bus now, in bus order, at most 255 of them.
std::vector<AttachedDevice> FindOurDevices(libusb_context* context) {
    std::vector<AttachedDevice> found;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        return found;
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (IsOurs(list[i])) {
            found.push_back({PositionOf(list[i]), DeviceRef(libusb_ref_device(list[i]))});
        }
    }
    libusb_free_device_list(list, 1);
    std::ranges::sort(found, {}, &AttachedDevice::position);
    if (found.size() > kMaxDevices) {
        found.erase(found.begin() + kMaxDevices, found.end());
    }
    return found;
}

std::vector<BusPosition> PositionsOf(const std::vector<AttachedDevice>& devices) {
    std::vector<BusPosition> positions;
    for (const AttachedDevice& attached : devices) {
        positions.push_back(attached.position);
    }
    return positions;
}

// The descriptor as the device sent it: libusb hands it over in host order.
DeviceDescriptorBytes WireBytes(const libusb_device_descriptor& d) {
    const auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    const auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    return {d.bLength,        d.bDescriptorType,   low(d.bcdUSB),     high(d.bcdUSB),
            d.bDeviceClass,   d.bDeviceSubClass,   d.bDeviceProtocol, d.bMaxPacketSize0,
            low(d.idVendor),  high(d.idVendor),    low(d.idProduct),  high(d.idProduct),
            low(d.bcdDevice), high(d.bcdDevice),   d.iManufacturer,   d.iProduct,
            d.iSerialNumber,  d.bNumConfigurations};
}

// A string descriptor in ASCII, read with libusb's synchronous request; empty when the device
// does not give it.
std::string ReadAsciiString(libusb_device_handle* handle, std::uint8_t index) {
    std::array<unsigned char, 256> text{};
    const int length = libusb_get_string_descriptor_ascii(handle, index, text.data(),
                                                          static_cast<int>(text.size()));
    if (length <= 0) {
        return {};
    }
    return std::string(text.begin(), text.begin() + length);
}

// The endpoints of interface 0, alternate setting 0, in descriptor order.
std::vector<EndpointDescriptor> InterfaceEndpoints(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) {
        return {};
    }
    std::vector<EndpointDescriptor> endpoints;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& settings = config->interface[i];
        for (int s = 0; s < settings.num_altsetting; ++s) {
            const libusb_interface_descriptor& setting = settings.altsetting[s];
            if (setting.bInterfaceNumber != kInterface || setting.bAlternateSetting != 0) {
                continue;
            }
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                // The low two bits of bmAttributes number the transfer type as EndpointType
                // does. Bits 12 and 11 of wMaxPacketSize count the extra transactions per
                // microframe of a high-speed periodic endpoint; the packet size is below them.
                endpoints.push_back(
                    {endpoint.bEndpointAddress,
                     static_cast<EndpointType>(endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK),
                     static_cast<std::uint16_t>(endpoint.wMaxPacketSize & 0x07FF)});
            }
        }
    }
    libusb_free_config_descriptor(config);
    return endpoints;
}

TransferStatus StatusOf(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return TransferStatus::Completed;
        case LIBUSB_TRANSFER_CANCELLED:
            return TransferStatus::Cancelled;
        case LIBUSB_TRANSFER_STALL:
            return TransferStatus::Stalled;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return TransferStatus::NoDevice;
        default:
            return TransferStatus::Error;
    }
}

OpenFailure::Reason ReasonOf(int error) {
    switch (error) {
        case LIBUSB_ERROR_ACCESS:
            return OpenFailure::Reason::AccessDenied;
        case LIBUSB_ERROR_BUSY:
            return OpenFailure::Reason::HeldElsewhere;
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_NOT_FOUND:
            return OpenFailure::Reason::Gone;
        default:
            return OpenFailure::Reason::Other;
    }
}

// The devices this program holds open. Linux lets one open file claim interface 0, so a second
// open of a board that the program already holds (the downloader's, while the main window
// keeps its own) shares the first open and its claim instead of failing as busy.
class HeldDevices {
public:
    // The device opened with interface 0 claimed, or nullptr with the reason.
    libusb_device_handle* Acquire(libusb_device* device, OpenFailure::Reason& reason) {
        std::lock_guard lock(m_mutex);
        if (auto held = m_held.find(device); held != m_held.end()) {
            ++held->second.users;
            return held->second.handle;
        }
        libusb_device_handle* handle = nullptr;
        if (const int error = libusb_open(device, &handle); error != 0) {
            VELMOR8_LOG(Link, Debug) << "libusb_open: " << libusb_error_name(error);
            reason = ReasonOf(error);
            return nullptr;
        }
        // A kernel driver bound to interface 0 (a test driver takes the blank bridge) steps
        // aside while we hold the claim and comes back after; where the system cannot do
        // that, the claim below tells.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        if (const int error = libusb_claim_interface(handle, kInterface); error != 0) {
            VELMOR8_LOG(Link, Debug) << "libusb_claim_interface: " << libusb_error_name(error);
            libusb_close(handle);
            // Here NOT_FOUND means that the device has no interface 0, not that it left.
            reason = error == LIBUSB_ERROR_NOT_FOUND ? OpenFailure::Reason::Other : ReasonOf(error);
            return nullptr;
        }
        m_held.emplace(device, Held{handle, 1});
        return handle;
    }

    void Release(libusb_device_handle* handle) {
        std::lock_guard lock(m_mutex);
        const auto held = m_held.find(libusb_get_device(handle));
        if (--held->second.users > 0) {
            return;
        }
        m_held.erase(held);
        // After an unplug both fail, and the handle goes all the same.
        libusb_release_interface(handle, kInterface);
        libusb_close(handle);
    }

private:
    struct Held {
        libusb_device_handle* handle;
        int users;
    };
    // Written and read by the threads that open and close devices, under m_mutex.
    std::mutex m_mutex;
    std::map<libusb_device*, Held> m_held;
};

class LibusbDeviceHandle;

// One transfer handed to libusb. The submitting side waits for it, cancels it and reads it;
// the event thread ends it. m_status and m_actualLength are written once, by End, and read by
// the rest, all under m_mutex.
class LibusbTransfer final : public PendingTransfer {
public:
    // buffer is the caller's. A control transfer carries its data stage in a block of its own
    // behind libusb's 8-byte setup header; a control read copies what came back into buffer.
    LibusbTransfer(LibusbDeviceHandle& owner, std::span<std::uint8_t> buffer, bool controlRead)
        : m_owner(owner),
          m_buffer(buffer),
          m_controlRead(controlRead),
          m_transfer(libusb_alloc_transfer(0)) {}

    ~LibusbTransfer() override {
        Cancel();
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_status != TransferStatus::Pending; });
        lock.unlock();
        libusb_free_transfer(m_transfer);
    }

    LibusbTransfer(const LibusbTransfer&) = delete;
    LibusbTransfer& operator=(const LibusbTransfer&) = delete;

    bool Wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(m_mutex);
        const auto ended = [this] { return m_status != TransferStatus::Pending; };
        // A timeout too long for the clock (milliseconds::max(), say) means no time-out.
        const auto now = std::chrono::steady_clock::now();
        if (timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::time_point::max() - now)) {
            m_ended.wait(lock, ended);
            return true;
        }
        return m_ended.wait_until(lock, now + timeout, ended);
    }

    void Cancel() override {
        std::lock_guard lock(m_mutex);
        // Only while it is in flight: the handle of an ended transfer may be closed already,
        // and libusb would look at it. Holding the lock keeps the transfer in flight (and
        // its handle open) until libusb has taken the request.
        if (m_status == TransferStatus::Pending) {
            libusb_cancel_transfer(m_transfer);
        }
    }

    TransferStatus Status() const override {
        std::lock_guard lock(m_mutex);
        return m_status;
    }

    std::size_t ActualLength() const override {
        std::lock_guard lock(m_mutex);
        return m_actualLength;
    }

    libusb_transfer* Raw() const { return m_transfer; }

    unsigned char* ControlBlock() {
        m_controlBlock.assign(LIBUSB_CONTROL_SETUP_SIZE + m_buffer.size(), 0);
        return m_controlBlock.data();
    }

    // Once this has returned, a waiter may free the transfer at any moment.
    void End(TransferStatus status, std::size_t length) {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_actualLength = length;
        m_ended.notify_all();
    }

    static void LIBUSB_CALL OnEnded(libusb_transfer* transfer);

private:
    LibusbDeviceHandle& m_owner;
    const std::span<std::uint8_t> m_buffer;
    const bool m_controlRead;
    std::vector<unsigned char> m_controlBlock;
    libusb_transfer* const m_transfer;  // nullptr when libusb had no memory for it
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    TransferStatus m_status = TransferStatus::Pending;
    std::size_t m_actualLength = 0;
};

class LibusbDeviceHandle final : public UsbDeviceHandle {
public:
    LibusbDeviceHandle(libusb_context* context, HeldDevices& held, libusb_device_handle* handle,
                       const libusb_device_descriptor& descriptor)
        : m_context(context),
          m_held(held),
          m_handle(handle),
          m_descriptor(WireBytes(descriptor)),
          m_productString(descriptor.iProduct),
          m_serialString(descriptor.iSerialNumber),
          m_endpoints(InterfaceEndpoints(libusb_get_device(handle))) {}

    // Cancels whatever is still in flight and waits for it before the device is let go.
    ~LibusbDeviceHandle() override {
        {
            std::unique_lock lock(m_flightMutex);
            for (libusb_transfer* transfer : m_inFlight) {
                libusb_cancel_transfer(transfer);
            }
            m_flightEnded.wait(lock, [this] { return m_inFlight.empty(); });
        }
        m_held.Release(m_handle);
    }

    LibusbDeviceHandle(const LibusbDeviceHandle&) = delete;
    LibusbDeviceHandle& operator=(const LibusbDeviceHandle&) = delete;

    DeviceDescriptorBytes DeviceDescriptor() const override { return m_descriptor; }

    std::string ProductName() override {
        return m_productString == 0 ? std::string{} : ReadAsciiString(m_handle, m_productString);
    }

    std::string SerialNumber() override {
        return m_serialString == 0 ? std::string{} : ReadAsciiString(m_handle, m_serialString);
    }

    std::vector<EndpointDescriptor> Endpoints() const override { return m_endpoints; }

    // A device that left is dropped from libusb's list at once, and the same board plugged in
    // again is a new device there, so a handle whose device is not listed has lost it.
    bool Gone() const override {
        if (m_gone.load(std::memory_order_acquire)) {
            return true;
        }
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        if (count < 0) {
            return false;
        }
        const libusb_device* mine = libusb_get_device(m_handle);
        const bool listed = std::find(list, list + count, mine) != list + count;
        libusb_free_device_list(list, 1);
        return !listed;
    }

    std::unique_ptr<PendingTransfer> Submit(std::uint8_t endpointAddress,
                                            std::span<std::uint8_t> buffer) override {
        auto transfer = std::make_unique<LibusbTransfer>(*this, buffer, false);
        const auto endpoint =
            std::ranges::find(m_endpoints, endpointAddress, &EndpointDescriptor::address);
        const bool carried =
            endpoint != m_endpoints.end() &&
            (endpoint->type == EndpointType::Bulk || endpoint->type == EndpointType::Interrupt);
        if (transfer->Raw() == nullptr || !carried ||
            buffer.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            transfer->End(TransferStatus::Error, 0);
            return transfer;
        }
        const int length = static_cast<int>(buffer.size());
        // No time-out of libusb's: the layer above times its transfers with Wait and Cancel.
        if (endpoint->type == EndpointType::Bulk) {
            libusb_fill_bulk_transfer(transfer->Raw(), m_handle, endpointAddress, buffer.data(),
                                      length, &LibusbTransfer::OnEnded, transfer.get(), 0);
        } else {
            libusb_fill_interrupt_transfer(transfer->Raw(), m_handle, endpointAddress,
                                           buffer.data(), length, &LibusbTransfer::OnEnded,
                                           transfer.get(), 0);
        }
        Launch(*transfer);
        return transfer;
    }

    std::unique_ptr<PendingTransfer> SubmitControl(const SetupPacket& setup,
                                                   std::span<std::uint8_t> buffer) override {
        const bool read = (setup.bmRequestType & LIBUSB_ENDPOINT_IN) != 0;
        auto transfer = std::make_unique<LibusbTransfer>(*this, buffer, read);
        if (transfer->Raw() == nullptr || setup.wLength != buffer.size()) {
            transfer->End(TransferStatus::Error, 0);
            return transfer;
        }
        unsigned char* block = transfer->ControlBlock();
        libusb_fill_control_setup(block, setup.bmRequestType, setup.bRequest, setup.wValue,
                                  setup.wIndex, setup.wLength);
        if (!read) {
            std::ranges::copy(buffer, block + LIBUSB_CONTROL_SETUP_SIZE);
        }
        libusb_fill_control_transfer(transfer->Raw(), m_handle, block, &LibusbTransfer::OnEnded,
                                     transfer.get(), 0);
        Launch(*transfer);
        return transfer;
    }

    // Runs on the event thread when one of this handle's transfers has ended.
    void OnTransferEnded(LibusbTransfer& transfer, TransferStatus status, std::size_t length) {
        if (status == TransferStatus::NoDevice) {
            m_gone.store(true, std::memory_order_release);
        }
        std::lock_guard lock(m_flightMutex);
        std::erase(m_inFlight, transfer.Raw());
        // Ending the transfer under this lock keeps both owners safe: the handle cannot finish
        // closing before the transfer reads as ended, and whoever frees the transfer once it
        // reads as ended finds it off the list already.
        transfer.End(status, length);
        m_flightEnded.notify_all();
    }

private:
    void Launch(LibusbTransfer& transfer) {
        // A board that has gone stays gone: a handle never outlives an unplug.
        if (m_gone.load(std::memory_order_acquire)) {
            transfer.End(TransferStatus::NoDevice, 0);
            return;
        }
        // On the list before libusb has it, since it may end on the event thread at once.
        {
            std::lock_guard lock(m_flightMutex);
            m_inFlight.push_back(transfer.Raw());
        }
        const int error = libusb_submit_transfer(transfer.Raw());
        if (error == 0) {
            return;
        }
        {
            std::lock_guard lock(m_flightMutex);
            std::erase(m_inFlight, transfer.Raw());
        }
        if (error == LIBUSB_ERROR_NO_DEVICE) {
            m_gone.store(true, std::memory_order_release);
            transfer.End(TransferStatus::NoDevice, 0);
        } else {
            transfer.End(TransferStatus::Error, 0);
        }
    }

    libusb_context* const m_context;
    HeldDevices& m_held;
    libusb_device_handle* const m_handle;
    const DeviceDescriptorBytes m_descriptor;
    const std::uint8_t m_productString;
    const std::uint8_t m_serialString;
    const std::vector<EndpointDescriptor> m_endpoints;
    // Set by whichever thread first learns that the device has gone (a submit, or the event
    // thread); read by every submit, which then goes no further.
    std::atomic<bool> m_gone{false};
    // The transfers in flight: added by the submitting threads, removed by the event thread,
    // both under m_flightMutex; the destructor waits on m_flightEnded for the list to empty.
    std::mutex m_flightMutex;
    std::condition_variable m_flightEnded;
    std::vector<libusb_transfer*> m_inFlight;
};

void LIBUSB_CALL LibusbTransfer::OnEnded(libusb_transfer* transfer) {
    LibusbTransfer& self = *static_cast<LibusbTransfer*>(transfer->user_data);
    std::size_t length = static_cast<std::size_t>(transfer->actual_length);
    if (self.m_controlRead) {
        length = std::min(length, self.m_buffer.size());
        std::copy_n(libusb_control_transfer_get_data(transfer), length, self.m_buffer.begin());
    }
    self.m_owner.OnTransferEnded(self, StatusOf(transfer->status), length);
}

}  // namespace

struct LibusbBackend::State {
    // Null when libusb could not start; nothing below is used then.
    libusb_context* context = nullptr;
    // Registered before the event thread starts and only read after; empty when changes are
    // found by the poll instead.
    std::vector<libusb_hotplug_callback_handle> hotplug;
    // The devices of the last count, which Open's index refers to. Written and read by the
    // callers' threads under listMutex.
    std::mutex listMutex;
    std::vector<AttachedDevice> devices;
    HeldDevices held;
    // Set by SetDeviceChangeCallback and called on the event thread, both under callbackMutex.
    std::mutex callbackMutex;
    std::function<void()> callback;
    // Written by the destructor, read by the event thread.
    std::atomic<bool> stop{false};
    std::thread eventThread;

    void NotifyDeviceChange() {
        std::lock_guard lock(callbackMutex);
        if (callback) {
            callback();
        }
    }

    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event event,
                                     void* state) {
        VELMOR8_LOG(Link, Debug) << "hotplug: a device of ours "
                                 << (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? "arrived"
                                                                                  : "left");
        static_cast<State*>(state)->NotifyDeviceChange();
        return 0;  // stay registered
    }

    // One registration per identity of ours, so that other devices never wake the window; all
    // or none, so that a partial one falls back to the poll rather than missing one identity's
    // changes.
    void RegisterHotplug() {
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
            return;
        }
        for (const UsbIdentity& identity : kOurIdentities) {
            libusb_hotplug_callback_handle handle = 0;
            const int error = libusb_hotplug_register_callback(
                context, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
                identity.vendorId, identity.productId, LIBUSB_HOTPLUG_MATCH_ANY, &OnHotplug, this,
                &handle);
            if (error != 0) {
                for (libusb_hotplug_callback_handle registered : hotplug) {
                    libusb_hotplug_deregister_callback(context, registered);
                }
                hotplug.clear();
                return;
            }
            hotplug.push_back(handle);
        }
    }

    // seen: the positions of the first count, which the poll compares against.
    void RunEvents(std::vector<BusPosition> seen) {
        // The stream's sender gets each block back from here before it can send it again: at
        // a lower priority than the sender's, a busy machine would hold the stream up on this
        // thread. The callbacks it runs are short, so it takes little from anything else.
        platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
        const bool polling = hotplug.empty();
        auto nextPoll = std::chrono::steady_clock::now() + kPollInterval;
        while (!stop.load(std::memory_order_acquire)) {
            timeval slice{};
            slice.tv_usec = kEventSlice.count();
            libusb_handle_events_timeout_completed(context, &slice, nullptr);
            if (!polling || std::chrono::steady_clock::now() < nextPoll) {
                continue;
            }
            nextPoll = std::chrono::steady_clock::now() + kPollInterval;
            std::vector<BusPosition> now = PositionsOf(FindOurDevices(context));
            if (now != seen) {
                seen = std::move(now);
                NotifyDeviceChange();
            }
        }
    }
};

LibusbBackend::LibusbBackend() : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    if (libusb_init(&state.context) != 0) {
        state.context = nullptr;
        return;
    }
    // Hotplug first, so that a device arriving before the first count is reported too (twice
    // at worst, which the owner takes in its stride).
    state.RegisterHotplug();
    state.devices = FindOurDevices(state.context);
    state.eventThread = std::thread(&State::RunEvents, &state, PositionsOf(state.devices));
    pthread_setname_np(state.eventThread.native_handle(), kUsbEventThreadName);
}

LibusbBackend::~LibusbBackend() {
    State& state = *m_state;
    if (state.context == nullptr) {
        return;
    }
    for (libusb_hotplug_callback_handle handle : state.hotplug) {
        libusb_hotplug_deregister_callback(state.context, handle);
    }
    state.stop.store(true, std::memory_order_release);
    libusb_interrupt_event_handler(state.context);
    state.eventThread.join();
    state.devices.clear();
    libusb_exit(state.context);
}

int LibusbBackend::DeviceCount() {
    State& state = *m_state;
    if (state.context == nullptr) {
        return 0;
    }
    std::vector<AttachedDevice> found = FindOurDevices(state.context);
    std::lock_guard lock(state.listMutex);
    state.devices = std::move(found);
    return static_cast<int>(state.devices.size());
}

ListedDevice LibusbBackend::Listed(int index) {
    State& state = *m_state;
    std::lock_guard lock(state.listMutex);
    if (index < 0 || static_cast<std::size_t>(index) >= state.devices.size()) {
        return {};
    }
    const AttachedDevice& attached = state.devices[static_cast<std::size_t>(index)];
    ListedDevice listed;
    listed.location.bus = attached.position.bus;
    listed.location.ports.assign(attached.position.ports.begin(), attached.position.ports.end());
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(attached.device.get(), &descriptor);
    listed.vendorId = descriptor.idVendor;
    listed.productId = descriptor.idProduct;
    return listed;
}

std::unique_ptr<UsbDeviceHandle> LibusbBackend::Open(int index, OpenFailure& failure) {
    State& state = *m_state;
    failure = {};
    DeviceRef device;
    {
        std::lock_guard lock(state.listMutex);
        if (index >= 0 && static_cast<std::size_t>(index) < state.devices.size()) {
            device.reset(libusb_ref_device(state.devices[index].device.get()));
        }
    }
    if (!device) {
        failure.reason = OpenFailure::Reason::Gone;  // nothing at that index (any more)
        return nullptr;
    }
    // libusb keeps the descriptor from enumeration, so it reads even where opening is denied.
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device.get(), &descriptor);
    failure.vendorId = descriptor.idVendor;
    failure.productId = descriptor.idProduct;
    libusb_device_handle* handle = state.held.Acquire(device.get(), failure.reason);
    if (handle == nullptr) {
        return nullptr;
    }
    return std::make_unique<LibusbDeviceHandle>(state.context, state.held, handle, descriptor);
}

void LibusbBackend::SetDeviceChangeCallback(std::function<void()> callback) {
    State& state = *m_state;
    std::lock_guard lock(state.callbackMutex);
    state.callback = std::move(callback);
}

}  // namespace velmor8::link
