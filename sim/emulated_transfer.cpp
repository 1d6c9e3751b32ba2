/*
 * Takes one transfer from creation to a single final status, shared by a waiting host and the
 * device side that answers it. CompleteOut, CompleteIn, Fail and Cancel all go through End, where
 * the mutex lets the first caller win: it fills the host's buffer, records the trace entry,
 * publishes the status and wakes the waiters. HostTransfer ties the lifetime of the host's handle
 * to this, ending the transfer before the handle is gone.
 */
#include "sim/emulated_transfer.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

// Endpoint 0 carries both directions, so a control transfer takes its direction from
// bmRequestType: 0xC0 is IN although the endpoint is 0x00. Elsewhere bit 7 of the address decides:
// 0x86 is IN, 0x02 is OUT.
bool DirectionIn(std::uint8_t endpoint, const std::optional<link::SetupPacket>& setup) {
    if (setup)
        return (setup->bmRequestType & 0x80) != 0;
    return (endpoint & 0x80) != 0;
}

// Waits this long or more count as "until it ends": adding them to the clock would overflow.
constexpr auto kForever = std::chrono::hours(24 * 365);

}  // namespace

// The initialisers of m_outData, m_inLength and m_inBuffer read m_in, so m_in must stay declared
// before them in the class.
EmulatedTransfer::EmulatedTransfer(std::shared_ptr<TransferTrace> trace, DeviceId device,
                                   std::uint8_t endpoint, std::optional<link::SetupPacket> setup,
                                   std::span<std::uint8_t> buffer, std::function<void()> ended)
    : m_trace(std::move(trace)),
      m_device(device),
      m_endpoint(endpoint),
      m_control(setup.has_value()),
      m_setup(setup.value_or(link::SetupPacket{})),
      m_in(DirectionIn(endpoint, setup)),
      m_outData(m_in ? std::vector<std::uint8_t>{}
                     : std::vector<std::uint8_t>(buffer.begin(), buffer.end())),
      m_inLength(m_in ? buffer.size() : 0),
      m_ended(std::move(ended)),
      m_inBuffer(m_in ? buffer : std::span<std::uint8_t>{}) {}

bool EmulatedTransfer::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    const auto ended = [this] { return m_status != link::TransferStatus::Pending; };
    if (timeout >= kForever) {
        m_endedSignal.wait(lock, ended);
        return true;
    }
    // False means still pending: running out of time does not cancel the transfer.
    return m_endedSignal.wait_for(lock, timeout, ended);
}

void EmulatedTransfer::Cancel() {
    End(link::TransferStatus::Cancelled, 0, {});
}

link::TransferStatus EmulatedTransfer::Status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::size_t EmulatedTransfer::ActualLength() const {
    std::lock_guard lock(m_mutex);
    return m_actualLength;
}

bool EmulatedTransfer::CompleteOut(std::size_t lengthMoved) {
    return End(link::TransferStatus::Completed, std::min(lengthMoved, m_outData.size()), {});
}

bool EmulatedTransfer::CompleteIn(std::span<const std::uint8_t> bytes) {
    // End copies without checking the size, so the cut to the host's length has to happen here.
    return End(link::TransferStatus::Completed, 0, bytes.first(std::min(bytes.size(), m_inLength)));
}

bool EmulatedTransfer::Fail(link::TransferStatus status) {
    return End(status, 0, {});
}

bool EmulatedTransfer::Ended() const {
    return Status() != link::TransferStatus::Pending;
}

bool EmulatedTransfer::End(link::TransferStatus status, std::size_t outMoved,
                           std::span<const std::uint8_t> in) {
    std::unique_lock lock(m_mutex);
    if (m_status != link::TransferStatus::Pending)
        return false;

    TraceEntry entry;
    entry.timeUs = m_trace->NowUs();
    entry.device = m_device;
    entry.endpoint = m_endpoint;
    entry.in = m_in;
    if (m_control)
        entry.setup = m_setup;
    entry.lengthRequested = m_in ? m_inLength : m_outData.size();
    entry.status = status;
    // A trace that keeps nothing (the demo mode, the stream benchmark) is spared a copy of
    // every block.
    const bool keepBytes = m_trace->WantsBytes();
    if (m_in) {
        std::copy(in.begin(), in.end(), m_inBuffer.begin());
        entry.lengthMoved = in.size();
        if (keepBytes)
            entry.bytes.assign(in.begin(), in.end());
    } else {
        entry.lengthMoved = outMoved;
        // The trace keeps all the host offered, even when lengthMoved is smaller.
        if (keepBytes)
            entry.bytes = m_outData;
    }
    m_trace->Record(std::move(entry));

    m_actualLength = m_in ? in.size() : outMoved;
    // Once the status shows an end the host may reuse its memory, so the span is dropped first.
    m_inBuffer = {};
    m_status = status;
    m_endedSignal.notify_all();
    // Only the first End gets here, so nothing else reads the callback any more.
    const std::function<void()> ended = std::move(m_ended);
    // The mutex is not recursive; releasing it lets the callback call Status or ActualLength
    // without deadlock.
    lock.unlock();
    if (ended)
        ended();
    return true;
}

HostTransfer::HostTransfer(std::shared_ptr<EmulatedTransfer> transfer)
    : m_transfer(std::move(transfer)) {}

HostTransfer::~HostTransfer() {
    // The buffer is the host's again only once the transfer has ended.
    m_transfer->Cancel();
    m_transfer->Wait(kForever);
}

}  // namespace velmor8::sim
