// One transfer on the emulated bus, seen from both ends: the host waits for it and may cancel
// it, the device model ends it. Whoever ends it first decides its outcome; the end is
// recorded in the trace before any waiter can see it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "sim/emulated_device.h"
#include "sim/transfer_trace.h"

namespace velmor8::sim {

class EmulatedTransfer final : public DeviceTransfer {
public:
    // buffer is the host's: an OUT transfer copies it now, an IN transfer fills it when it
    // ends. setup is given for endpoint 0 only. A host that cannot wait for the end (one that
    // answers its own callers asynchronously, as the mocked kernel of the libusb tests does)
    // gives ended, which runs once, on the thread that ends the transfer, after the end has
    // been recorded and with no lock of the transfer held.
    EmulatedTransfer(std::shared_ptr<TransferTrace> trace, DeviceId device, std::uint8_t endpoint,
                     std::optional<link::SetupPacket> setup, std::span<std::uint8_t> buffer,
                     std::function<void()> ended = {});

    // The host's side.
    bool Wait(std::chrono::milliseconds timeout);
    void Cancel();
    link::TransferStatus Status() const;
    std::size_t ActualLength() const;

    // DeviceTransfer
    std::uint8_t Endpoint() const override { return m_endpoint; }
    bool IsIn() const override { return m_in; }
    const link::SetupPacket& Setup() const override { return m_setup; }
    std::span<const std::uint8_t> OutData() const override { return m_outData; }
    std::size_t InLength() const override { return m_in ? m_inLength : 0; }
    bool CompleteOut(std::size_t lengthMoved) override;
    bool CompleteIn(std::span<const std::uint8_t> bytes) override;
    bool Fail(link::TransferStatus status) override;
    bool Ended() const override;

private:
    bool End(link::TransferStatus status, std::size_t outMoved, std::span<const std::uint8_t> in);

    // Fixed at creation, read by anyone without the lock.
    const std::shared_ptr<TransferTrace> m_trace;
    const DeviceId m_device;
    const std::uint8_t m_endpoint;
    const bool m_control;
    const link::SetupPacket m_setup;
    const bool m_in;
    const std::vector<std::uint8_t> m_outData;
    const std::size_t m_inLength;
    // Called by End once, after the lock is released; only End touches it.
    std::function<void()> m_ended;

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_endedSignal;
    link::TransferStatus m_status = link::TransferStatus::Pending;
    std::size_t m_actualLength = 0;
    // The host's buffer for an IN transfer; only touched while still pending.
    std::span<std::uint8_t> m_inBuffer;
};

// What Submit hands the host. Destroying it while the transfer is pending cancels it first.
class HostTransfer final : public link::PendingTransfer {
public:
    explicit HostTransfer(std::shared_ptr<EmulatedTransfer> transfer);
    ~HostTransfer() override;
    HostTransfer(const HostTransfer&) = delete;
    HostTransfer& operator=(const HostTransfer&) = delete;

    bool Wait(std::chrono::milliseconds timeout) override { return m_transfer->Wait(timeout); }
    void Cancel() override { m_transfer->Cancel(); }
    link::TransferStatus Status() const override { return m_transfer->Status(); }
    std::size_t ActualLength() const override { return m_transfer->ActualLength(); }

private:
    const std::shared_ptr<EmulatedTransfer> m_transfer;
};

}  // namespace velmor8::sim
