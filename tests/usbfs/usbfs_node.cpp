#include "tests/usbfs/usbfs_node.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <span>
#include <utility>

#include "platform/thread_priority.h"
#include "sim/board_firmware.h"
#include "sim/emulated_transfer.h"
#include "tests/usbfs/skipping_clock.h"

namespace velmor8::testing::usbfs {
namespace {

constexpr unsigned kInterface = 0;
constexpr std::size_t kSetupSize = 8;
// usbfs refuses a synchronous control request with a larger data stage (one page).
constexpr std::size_t kControlLimit = 4096;
constexpr const char* kUsbfsDriver = "usbfs";

// The status a URB reaps with, or the errno a synchronous request fails with, for each way a
// transfer ends.
int KernelError(link::TransferStatus status) {
    switch (status) {
        case link::TransferStatus::Completed:
        case link::TransferStatus::Pending:
            return 0;
        case link::TransferStatus::Cancelled:
            return ENOENT;  // what usb_kill_urb leaves
        case link::TransferStatus::Stalled:
            return EPIPE;
        case link::TransferStatus::NoDevice:
            return ESHUTDOWN;  // the host controller's answer once the device has gone
        case link::TransferStatus::Error:
            break;
    }
    return EPROTO;
}

// A reference to GLib data that umockdev handed out, let go with the object.
struct DataRef {
    DataRef() = default;
    explicit DataRef(UMockdevIoctlData* owned) : data(owned) {}
    DataRef(DataRef&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
    DataRef& operator=(DataRef&& other) noexcept {
        std::swap(data, other.data);
        return *this;
    }
    ~DataRef() {
        if (data)
            g_object_unref(data);
    }
    std::span<std::uint8_t> Bytes() const {
        return data ? std::span<std::uint8_t>(data->data, static_cast<std::size_t>(data->data_len))
                    : std::span<std::uint8_t>{};
    }
    UMockdevIoctlData* data = nullptr;
};

// The caller's memory at a pointer inside arg, len bytes of it.
DataRef Resolve(UMockdevIoctlData* arg, std::size_t offset, std::size_t len) {
    GError* error = nullptr;
    UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(arg, offset, len, &error);
    if (error)
        g_error_free(error);
    return DataRef(resolved);
}

template <typename T>
T* As(const DataRef& ref) {
    return ref.data && static_cast<std::size_t>(ref.data->data_len) >= sizeof(T)
               ? reinterpret_cast<T*>(ref.data->data)
               : nullptr;
}

link::SetupPacket SetupFrom(std::span<const std::uint8_t> bytes) {
    link::SetupPacket setup;
    setup.bmRequestType = bytes[0];
    setup.bRequest = bytes[1];
    setup.wValue = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
    setup.wIndex = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    setup.wLength = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
    return setup;
}

void Answer(UMockdevIoctlClient* client, long result, int error = 0) {
    umockdev_ioctl_client_complete(client, result, error);
}

// Answers the reap that the client is in with this URB: its argument is where the caller
// wants the URB's address, and writing the URB there also writes back its fields and the
// data that came in.
template <typename Urb>
void HandOver(UMockdevIoctlClient* client, const Urb& urb) {
    const DataRef where = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    if (!where.data || !umockdev_ioctl_data_set_ptr(where.data, 0, urb.urb.data)) {
        Answer(client, -1, EFAULT);
        return;
    }
    Answer(client, 0);
}

}  // namespace

struct UsbfsNode::State : std::enable_shared_from_this<State> {
    // A URB between its submission and its reap. It keeps the caller's memory that umockdev
    // resolved for it (the URB and its buffer), which the reap writes back.
    struct Urb {
        UMockdevIoctlClient* client = nullptr;
        gulong address = 0;  // where the URB lives in the caller
        DataRef urb;
        DataRef buffer;
        std::shared_ptr<sim::EmulatedTransfer> transfer;
        bool held = false;       // kept from the device by a fault; only a discard or the
                                 // unplug ends it
        bool shortened = false;  // reaped with half the length moved
    };
    // A synchronous control or bulk request, answered when its transfer ends.
    struct Request {
        UMockdevIoctlClient* client = nullptr;
        DataRef arg;
        DataRef buffer;
        std::shared_ptr<sim::EmulatedTransfer> transfer;
    };
    // What the kernel keeps for one open file of the node.
    struct OpenFile {
        std::vector<std::shared_ptr<Urb>> inFlight;
        std::deque<std::shared_ptr<Urb>> reapable;
        std::vector<std::shared_ptr<Request>> requests;
        bool used = false;           // it has asked something
        bool waitingInReap = false;  // a blocking REAPURB waits for the next URB to end
        bool claimed = false;
        std::size_t readOffset = 0;
    };

    State(std::shared_ptr<sim::Attachment> device, std::vector<std::uint8_t> bytes,
          NodeOptions nodeOptions)
        : attachment(std::move(device)),
          descriptors(std::move(bytes)),
          options(std::move(nodeOptions)),
          kernelDriver(options.kernelDriver) {}

    // The handler's signals, each on umockdev's worker thread.
    static gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<State*>(self)->OnIoctl(client) ? TRUE : FALSE;
    }
    static gboolean HandleRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<State*>(self)->OnRead(client) ? TRUE : FALSE;
    }
    static void Opened(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        static_cast<State*>(self)->OnOpened(client);
    }
    static void Closed(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        static_cast<State*>(self)->OnClosed(client);
    }

    // False leaves a request to umockdev.
    bool OnIoctl(UMockdevIoctlClient* client);
    bool OnRead(UMockdevIoctlClient* client);
    void OnOpened(UMockdevIoctlClient* client);
    void NoteUse(UMockdevIoctlClient* client);
    void OnClosed(UMockdevIoctlClient* client);

    void SubmitUrb(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client, bool wait);
    void DiscardUrb(UMockdevIoctlClient* client);
    void Claim(UMockdevIoctlClient* client, bool detachingDriver);
    void Release(UMockdevIoctlClient* client);
    void GetDriver(UMockdevIoctlClient* client);
    void DriverRequest(UMockdevIoctlClient* client);
    void SynchronousTransfer(UMockdevIoctlClient* client, bool control);

    // Called when a URB's or a request's transfer has ended, on the thread that ended it.
    void UrbEnded(const std::shared_ptr<Urb>& urb);
    void RequestEnded(const std::shared_ptr<Request>& request);

    // The rest run with mutex held. None may ask the attachment anything: a transfer may end
    // inside a call of the attachment's, with its lock held.
    bool Connected() const { return !gone; }
    // Claims interface 0 for the file, or says why not (an errno).
    int ClaimFor(OpenFile& file);
    bool HasEndpoint(std::uint8_t address) const;
    // Takes the oldest ended URB off the file for a reap, which HandOver then answers with it.
    static std::shared_ptr<Urb> TakeReapable(OpenFile& file);
    void UpdateReadiness();

    const std::shared_ptr<sim::Attachment> attachment;
    const std::vector<std::uint8_t> descriptors;
    const NodeOptions options;
    const std::shared_ptr<NodeReadiness> readiness = std::make_shared<NodeReadiness>();

    // Guards everything below. Transfers are submitted and cancelled with it released, since
    // a model may end one at once, inside the call.
    mutable std::mutex mutex;
    std::map<UMockdevIoctlClient*, OpenFile> files;
    std::optional<std::string> kernelDriver;    // bound to interface 0 now
    std::optional<std::string> detachedDriver;  // detached for a claim, to be attached again
    bool gone = false;
    int opens = 0;
};

bool UsbfsNode::State::OnIoctl(UMockdevIoctlClient* client) {
    // umockdev's worker stands for the kernel, which carries out a program's requests in the
    // program's own thread and at its priority: the stream sender's is time-critical, and a
    // worker left at an ordinary priority on a busy machine falls behind the board.
    thread_local const bool kernelPriority = [] {
        platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
        return true;
    }();
    static_cast<void>(kernelPriority);
    NoteUse(client);
    const gulong request = umockdev_ioctl_client_get_request(client);
    // Reaping goes on after the unplug, so that what ended can still be collected; everything
    // else ends there.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        Reap(client, request == USBDEVFS_REAPURB);
        return true;
    }
    {
        const bool onBus = attachment->Connected();
        std::lock_guard lock(mutex);
        gone = gone || !onBus;
        if (!Connected()) {
            Answer(client, -1, ENODEV);
            return true;
        }
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
        case USBDEVFS_SUBMITURB:
            SubmitUrb(client);
            return true;
        case USBDEVFS_DISCARDURB:
            DiscardUrb(client);
            return true;
        case USBDEVFS_GET_CAPABILITIES:
            if (auto* caps = As<std::uint32_t>(Resolve(arg, 0, sizeof(std::uint32_t)))) {
                *caps = options.capabilities;
                Answer(client, 0);
            } else {
                Answer(client, -1, EFAULT);
            }
            return true;
        case USBDEVFS_CLAIMINTERFACE:
            Claim(client, false);
            return true;
        case USBDEVFS_DISCONNECT_CLAIM:
            Claim(client, true);
            return true;
        case USBDEVFS_RELEASEINTERFACE:
            Release(client);
            return true;
        case USBDEVFS_GETDRIVER:
            GetDriver(client);
            return true;
        case USBDEVFS_IOCTL:
            DriverRequest(client);
            return true;
        case USBDEVFS_CONTROL:
            SynchronousTransfer(client, true);
            return true;
        case USBDEVFS_BULK:
            SynchronousTransfer(client, false);
            return true;
        case USBDEVFS_CONNECTINFO: {
            const DataRef info = Resolve(arg, 0, sizeof(usbdevfs_connectinfo));
            if (auto* connection = As<usbdevfs_connectinfo>(info)) {
                connection->devnum = 0;  // nobody asks; the node's path names it
                connection->slow = 0;
                Answer(client, 0);
            } else {
                Answer(client, -1, EFAULT);
            }
            return true;
        }
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
            // One configuration with one setting, and endpoints that never halt for long:
            // there is nothing to change.
            Answer(client, 0);
            return true;
        default:
            Answer(client, -1, ENOTTY);
            return true;
    }
}

bool UsbfsNode::State::OnRead(UMockdevIoctlClient* client) {
    NoteUse(client);
    UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(mutex);
    OpenFile& file = files[client];
    const std::size_t offset = std::min(file.readOffset, descriptors.size());
    const std::size_t length =
        std::min(descriptors.size() - offset, static_cast<std::size_t>(buffer->data_len));
    std::copy_n(descriptors.begin() + static_cast<std::ptrdiff_t>(offset), length, buffer->data);
    file.readOffset = offset + length;
    Answer(client, static_cast<long>(length));
    return true;
}

void UsbfsNode::State::OnOpened(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex);
    files.try_emplace(client);
}

// A file counts as opened once it asks something: umockdev announces a client also for an
// open that the file's mode then refuses.
void UsbfsNode::State::NoteUse(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex);
    OpenFile& file = files[client];
    if (!file.used) {
        file.used = true;
        ++opens;
    }
}

// As the kernel does when a file is closed: its URBs are killed and its claim let go.
void UsbfsNode::State::OnClosed(UMockdevIoctlClient* client) {
    std::vector<std::shared_ptr<sim::EmulatedTransfer>> ending;
    {
        std::lock_guard lock(mutex);
        const auto found = files.find(client);
        if (found == files.end())
            return;
        for (const std::shared_ptr<Urb>& urb : found->second.inFlight)
            ending.push_back(urb->transfer);
        files.erase(found);
        // What it left unreaped goes with it.
        UpdateReadiness();
    }
    for (const std::shared_ptr<sim::EmulatedTransfer>& transfer : ending)
        transfer->Cancel();
}

void UsbfsNode::State::SubmitUrb(UMockdevIoctlClient* client) {
    auto urb = std::make_shared<Urb>();
    urb->client = client;
    urb->urb = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb));
    auto* fields = As<usbdevfs_urb>(urb->urb);
    if (!fields || fields->buffer_length < 0) {
        Answer(client, -1, EINVAL);
        return;
    }
    urb->address = urb->urb.data->client_addr;
    const auto length = static_cast<std::size_t>(fields->buffer_length);
    if (length > 0)
        urb->buffer = Resolve(urb->urb.data, offsetof(usbdevfs_urb, buffer), length);
    const std::span<std::uint8_t> bytes = urb->buffer.Bytes();
    if (bytes.size() != length) {
        Answer(client, -1, EFAULT);
        return;
    }

    std::optional<link::SetupPacket> setup;
    std::uint8_t endpoint = fields->endpoint;
    std::span<std::uint8_t> data = bytes;
    switch (fields->type) {
        case USBDEVFS_URB_TYPE_CONTROL:
            if (bytes.size() < kSetupSize) {
                Answer(client, -1, EINVAL);
                return;
            }
            setup = SetupFrom(bytes);
            if (setup->wLength > bytes.size() - kSetupSize) {
                Answer(client, -1, EINVAL);
                return;
            }
            endpoint = 0x00;
            data = bytes.subspan(kSetupSize, setup->wLength);
            break;
        case USBDEVFS_URB_TYPE_BULK:
        case USBDEVFS_URB_TYPE_INTERRUPT:
            break;
        default:
            Answer(client, -1, EINVAL);
            return;
    }

    // Asked before the lock is taken: the attachment's lock comes first where both are held.
    const UrbFault found = options.faults ? options.faults->Next() : UrbFault::None;
    const auto meets = [&](UrbFault fault) { return found == fault; };
    const bool held = meets(UrbFault::NeverCompletes) || meets(UrbFault::DeviceGone);
    // A URB that nothing but a discard will end skips the clock as a frozen endpoint's does,
    // where the program gives it up after ten seconds. A stream block it does not give up:
    // the sender waits for it in short waits of its own, while the program's other transfers
    // go on, and their waits must not skip.
    const bool frozen = (meets(UrbFault::NeverCompletes) && endpoint != sim::kStreamEndpoint) ||
                        attachment->Frozen(endpoint);
    {
        std::lock_guard lock(mutex);
        OpenFile& file = files[client];
        if (!setup) {
            if (!HasEndpoint(endpoint)) {
                Answer(client, -1, ENOENT);
                return;
            }
            // As the kernel does, a transfer on an interface the file has not claimed claims
            // it, if nobody else holds it.
            if (const int error = ClaimFor(file); error != 0) {
                Answer(client, -1, error);
                return;
            }
        }
        urb->held = held;
        urb->shortened = meets(UrbFault::Short);
        const std::weak_ptr<State> self = weak_from_this();
        const std::weak_ptr<Urb> weakUrb = urb;
        urb->transfer = std::make_shared<sim::EmulatedTransfer>(
            attachment->Trace(), attachment->Id(), endpoint, setup, data, [self, weakUrb, frozen] {
                if (frozen)
                    FrozenTransferEnds();
                const std::shared_ptr<State> state = self.lock();
                const std::shared_ptr<Urb> ended = weakUrb.lock();
                if (state && ended)
                    state->UrbEnded(ended);
            });
        file.inFlight.push_back(urb);
    }
    if (frozen)
        FrozenTransferBegins();
    if (meets(UrbFault::ErrorStatus))
        urb->transfer->Fail(link::TransferStatus::Error);
    else if (meets(UrbFault::Stall))
        urb->transfer->Fail(link::TransferStatus::Stalled);
    else if (!held)
        attachment->Submit(urb->transfer);
    Answer(client, 0);
    if (meets(UrbFault::DeviceGone) && options.leave)
        options.leave();
}

// This may run on any thread, so a waiting reap is answered with the lock released: umockdev
// may need its worker thread for that, which could be waiting for the lock.
void UsbfsNode::State::UrbEnded(const std::shared_ptr<Urb>& urb) {
    std::shared_ptr<Urb> handedOver;
    {
        std::lock_guard lock(mutex);
        const auto found = files.find(urb->client);
        if (found == files.end())
            return;  // its file was closed: nobody reaps it
        OpenFile& file = found->second;
        const auto inFlight = std::ranges::find(file.inFlight, urb);
        if (inFlight == file.inFlight.end())
            return;
        file.inFlight.erase(inFlight);

        auto* fields = As<usbdevfs_urb>(urb->urb);
        const link::TransferStatus status = urb->transfer->Status();
        fields->status = -KernelError(status);
        const std::size_t moved = urb->transfer->ActualLength();
        fields->actual_length = static_cast<int>(urb->shortened ? moved / 2 : moved);
        // The kernel learns of an unplug from its host controller at once: requests end
        // there.
        if (status == link::TransferStatus::NoDevice)
            gone = true;
        file.reapable.push_back(urb);
        if (file.waitingInReap)
            handedOver = TakeReapable(file);
        UpdateReadiness();
    }
    if (handedOver)
        HandOver(handedOver->client, *handedOver);
}

void UsbfsNode::State::Reap(UMockdevIoctlClient* client, bool wait) {
    std::lock_guard lock(mutex);
    OpenFile& file = files[client];
    if (!file.reapable.empty()) {
        HandOver(client, *TakeReapable(file));
    } else if (!Connected()) {
        Answer(client, -1, ENODEV);
    } else if (wait) {
        file.waitingInReap = true;
    } else {
        Answer(client, -1, EAGAIN);
    }
    UpdateReadiness();
}

std::shared_ptr<UsbfsNode::State::Urb> UsbfsNode::State::TakeReapable(OpenFile& file) {
    std::shared_ptr<Urb> urb = std::move(file.reapable.front());
    file.reapable.pop_front();
    file.waitingInReap = false;
    return urb;
}

void UsbfsNode::State::DiscardUrb(UMockdevIoctlClient* client) {
    // The argument is the URB's address itself.
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong address = 0;
    std::memcpy(&address, arg->data,
                std::min(sizeof address, static_cast<std::size_t>(arg->data_len)));
    std::shared_ptr<sim::EmulatedTransfer> transfer;
    {
        std::lock_guard lock(mutex);
        OpenFile& file = files[client];
        const auto found = std::ranges::find(file.inFlight, address, &Urb::address);
        if (found == file.inFlight.end()) {
            // Ended already (it waits to be reaped) or never submitted.
            Answer(client, -1, EINVAL);
            return;
        }
        transfer = (*found)->transfer;
    }
    transfer->Cancel();
    Answer(client, 0);
}

int UsbfsNode::State::ClaimFor(OpenFile& file) {
    if (file.claimed)
        return 0;
    if (kernelDriver)
        return EBUSY;
    const bool heldElsewhere =
        std::ranges::any_of(files, [](const auto& entry) { return entry.second.claimed; });
    if (heldElsewhere)
        return EBUSY;
    file.claimed = true;
    return 0;
}

void UsbfsNode::State::Claim(UMockdevIoctlClient* client, bool detachingDriver) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const DataRef data =
        Resolve(arg, 0, detachingDriver ? sizeof(usbdevfs_disconnect_claim) : sizeof(unsigned));
    if (!data.data) {
        Answer(client, -1, EFAULT);
        return;
    }
    std::lock_guard lock(mutex);
    OpenFile& file = files[client];
    if (detachingDriver) {
        const auto* request = As<usbdevfs_disconnect_claim>(data);
        if (request->interface != kInterface) {
            Answer(client, -1, EINVAL);
            return;
        }
        // The caller names a driver that may stay (libusb: usbfs itself) or the only one that
        // may go.
        if (kernelDriver) {
            const std::string named(request->driver,
                                    strnlen(request->driver, sizeof request->driver));
            const bool except = (request->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) != 0;
            const bool only = (request->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) != 0;
            if ((except && named == *kernelDriver) || (only && named != *kernelDriver)) {
                Answer(client, -1, EBUSY);
                return;
            }
            detachedDriver = std::exchange(kernelDriver, std::nullopt);
        }
    } else if (*As<unsigned>(data) != kInterface) {
        Answer(client, -1, ENOENT);
        return;
    }
    const int error = ClaimFor(file);
    Answer(client, error == 0 ? 0 : -1, error);
}

void UsbfsNode::State::Release(UMockdevIoctlClient* client) {
    const DataRef data = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(unsigned));
    std::lock_guard lock(mutex);
    OpenFile& file = files[client];
    if (!As<unsigned>(data) || *As<unsigned>(data) != kInterface || !file.claimed) {
        Answer(client, -1, EINVAL);
        return;
    }
    file.claimed = false;
    Answer(client, 0);
}

void UsbfsNode::State::GetDriver(UMockdevIoctlClient* client) {
    const DataRef data =
        Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_getdriver));
    auto* request = As<usbdevfs_getdriver>(data);
    std::lock_guard lock(mutex);
    const bool claimed =
        std::ranges::any_of(files, [](const auto& entry) { return entry.second.claimed; });
    if (!request || request->interface != kInterface || (!claimed && !kernelDriver)) {
        Answer(client, -1, ENODATA);
        return;
    }
    const std::string name = claimed ? kUsbfsDriver : *kernelDriver;
    std::memset(request->driver, 0, sizeof request->driver);
    std::copy_n(name.begin(), std::min(name.size(), sizeof request->driver - 1), request->driver);
    Answer(client, 0);
}

// USBDEVFS_IOCTL: a request for the driver of an interface. Only attaching and detaching the
// kernel driver mean anything here.
void UsbfsNode::State::DriverRequest(UMockdevIoctlClient* client) {
    const DataRef data = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ioctl));
    const auto* request = As<usbdevfs_ioctl>(data);
    std::lock_guard lock(mutex);
    if (!request || request->ifno != static_cast<int>(kInterface)) {
        Answer(client, -1, EINVAL);
        return;
    }
    const bool claimed =
        std::ranges::any_of(files, [](const auto& entry) { return entry.second.claimed; });
    if (request->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        if (!kernelDriver) {
            Answer(client, -1, ENODATA);
            return;
        }
        detachedDriver = std::exchange(kernelDriver, std::nullopt);
        Answer(client, 0);
    } else if (request->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
        if (claimed || kernelDriver) {
            Answer(client, -1, EBUSY);
            return;
        }
        // The kernel's probe: 1 when a driver took the interface, 0 when none wanted it.
        kernelDriver = std::exchange(detachedDriver, std::nullopt);
        Answer(client, kernelDriver ? 1 : 0);
    } else {
        Answer(client, -1, ENODATA);  // no driver here answers anything else
    }
}

void UsbfsNode::State::SynchronousTransfer(UMockdevIoctlClient* client, bool control) {
    auto request = std::make_shared<Request>();
    request->client = client;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::optional<link::SetupPacket> setup;
    std::uint8_t endpoint = 0x00;
    std::size_t length = 0;
    if (control) {
        request->arg = Resolve(arg, 0, sizeof(usbdevfs_ctrltransfer));
        const auto* fields = As<usbdevfs_ctrltransfer>(request->arg);
        if (!fields || fields->wLength > kControlLimit) {
            Answer(client, -1, EINVAL);
            return;
        }
        setup = link::SetupPacket{fields->bRequestType, fields->bRequest, fields->wValue,
                                  fields->wIndex, fields->wLength};
        length = fields->wLength;
        if (length > 0)
            request->buffer =
                Resolve(request->arg.data, offsetof(usbdevfs_ctrltransfer, data), length);
    } else {
        request->arg = Resolve(arg, 0, sizeof(usbdevfs_bulktransfer));
        const auto* fields = As<usbdevfs_bulktransfer>(request->arg);
        if (!fields) {
            Answer(client, -1, EINVAL);
            return;
        }
        endpoint = static_cast<std::uint8_t>(fields->ep);
        length = fields->len;
        if (length > 0)
            request->buffer =
                Resolve(request->arg.data, offsetof(usbdevfs_bulktransfer, data), length);
    }
    if (request->buffer.Bytes().size() != length) {
        Answer(client, -1, EFAULT);
        return;
    }
    const bool frozen = attachment->Frozen(endpoint);
    {
        std::lock_guard lock(mutex);
        OpenFile& file = files[client];
        if (!control) {
            const int error = HasEndpoint(endpoint) ? ClaimFor(file) : ENOENT;
            if (error != 0) {
                Answer(client, -1, error);
                return;
            }
        }
        const std::weak_ptr<State> self = weak_from_this();
        const std::weak_ptr<Request> weakRequest = request;
        request->transfer = std::make_shared<sim::EmulatedTransfer>(
            attachment->Trace(), attachment->Id(), endpoint, setup, request->buffer.Bytes(),
            [self, weakRequest, frozen] {
                if (frozen)
                    FrozenTransferEnds();
                const std::shared_ptr<State> state = self.lock();
                const std::shared_ptr<Request> ended = weakRequest.lock();
                if (state && ended)
                    state->RequestEnded(ended);
            });
        file.requests.push_back(request);
    }
    if (frozen)
        FrozenTransferBegins();
    attachment->Submit(request->transfer);
}

// As UrbEnded, this answers with the lock released.
void UsbfsNode::State::RequestEnded(const std::shared_ptr<Request>& request) {
    {
        std::lock_guard lock(mutex);
        const auto found = files.find(request->client);
        if (found == files.end())
            return;
        std::erase(found->second.requests, request);
    }
    const link::TransferStatus status = request->transfer->Status();
    if (status == link::TransferStatus::Completed) {
        Answer(request->client, static_cast<long>(request->transfer->ActualLength()));
        return;
    }
    const bool deviceGone = status == link::TransferStatus::NoDevice;
    Answer(request->client, -1, deviceGone ? ENODEV : KernelError(status));
}

bool UsbfsNode::State::HasEndpoint(std::uint8_t address) const {
    return std::ranges::any_of(attachment->Endpoints(), [&](const link::EndpointDescriptor& e) {
        return e.address == address;
    });
}

void UsbfsNode::State::UpdateReadiness() {
    const bool reapable = std::ranges::any_of(
        files, [](const auto& entry) { return !entry.second.reapable.empty(); });
    readiness->Update(reapable, !Connected());
}

UsbfsNode::UsbfsNode(std::shared_ptr<sim::Attachment> attachment,
                     std::vector<std::uint8_t> descriptors, NodeOptions options)
    : m_state(std::make_shared<State>(std::move(attachment), std::move(descriptors),
                                      std::move(options))),
      m_handler(umockdev_ioctl_base_new()) {
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(State::HandleIoctl), m_state.get());
    g_signal_connect(m_handler, "handle-read", G_CALLBACK(State::HandleRead), m_state.get());
    g_signal_connect(m_handler, "client-connected", G_CALLBACK(State::Opened), m_state.get());
    g_signal_connect(m_handler, "client-vanished", G_CALLBACK(State::Closed), m_state.get());
}

UsbfsNode::~UsbfsNode() {
    g_signal_handlers_disconnect_by_data(m_handler, m_state.get());
    std::vector<std::shared_ptr<sim::EmulatedTransfer>> ending;
    {
        std::lock_guard lock(m_state->mutex);
        for (auto& [client, file] : m_state->files) {
            for (const auto& urb : file.inFlight)
                ending.push_back(urb->transfer);
            for (const auto& request : file.requests)
                ending.push_back(request->transfer);
        }
    }
    for (const std::shared_ptr<sim::EmulatedTransfer>& transfer : ending)
        transfer->Cancel();
    g_object_unref(m_handler);
}

const std::shared_ptr<NodeReadiness>& UsbfsNode::Readiness() const {
    return m_state->readiness;
}

void UsbfsNode::Disconnect() {
    // URBs that a fault kept from the device were never the bus's to end: they end here.
    std::vector<std::shared_ptr<sim::EmulatedTransfer>> held;
    {
        std::lock_guard lock(m_state->mutex);
        for (const auto& [client, file] : m_state->files) {
            for (const auto& urb : file.inFlight) {
                if (urb->held)
                    held.push_back(urb->transfer);
            }
        }
    }
    for (const std::shared_ptr<sim::EmulatedTransfer>& transfer : held)
        transfer->Fail(link::TransferStatus::NoDevice);

    std::vector<UMockdevIoctlClient*> waiting;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->gone = true;
        // A blocking reap with nothing left to collect learns of it now.
        for (auto& [client, file] : m_state->files) {
            if (file.waitingInReap && file.reapable.empty()) {
                file.waitingInReap = false;
                waiting.push_back(client);
            }
        }
        m_state->UpdateReadiness();
    }
    for (UMockdevIoctlClient* client : waiting)
        Answer(client, -1, ENODEV);
}

std::optional<std::string> UsbfsNode::Driver() const {
    std::lock_guard lock(m_state->mutex);
    const bool claimed =
        std::ranges::any_of(m_state->files, [](const auto& entry) { return entry.second.claimed; });
    return claimed ? std::optional<std::string>(kUsbfsDriver) : m_state->kernelDriver;
}

int UsbfsNode::Opens() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->opens;
}

}  // namespace velmor8::testing::usbfs
