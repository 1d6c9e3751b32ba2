// A world for the downloader tests: bridges on the emulated bus that know our loader's
// records, and a stand-in for the user-interface thread that handles the programming
// thread's reports in order while the thread waits, as the dialog does.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "firmware/downloader.h"
#include "firmware/loader_image.h"
#include "sim/emulated_bus.h"
#include "sim/fx2_bridge.h"

namespace velmor8::testing {

using Bytes = std::vector<std::uint8_t>;

// A firmware file of this length: a 0xC2 header naming the current board, then a pattern.
inline Bytes CurrentFirmwareImage(std::size_t length = 3000) {
    Bytes image = sim::BootImageHeader(0xC2, 0x0908, 0x7215);
    image.resize(length);
    for (std::size_t i = 8; i < length; ++i)
        image[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return image;
}

// What an old board holds before its upgrade.
inline Bytes OldFirmwareImage() {
    Bytes image = sim::BootImageHeader(0xC2, 0x0908, 0x7211);
    image.resize(2000);
    for (std::size_t i = 8; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 17 + 3);
    return image;
}

inline sim::BridgeOptions OldBoard() {
    sim::BridgeOptions options;
    options.eepromContent = OldFirmwareImage();
    return options;
}

inline bool StartsWith(const Bytes& cells, const Bytes& image) {
    return cells.size() >= image.size() && std::equal(image.begin(), image.end(), cells.begin());
}

// Reports go into a queue; the test's thread, standing for the user-interface thread, hands
// each to the downloader and only then lets a waiting Send return.
class ReportPump final : public firmware::ReportChannel {
public:
    void Send(const firmware::DownloadReport& report) override {
        std::unique_lock lock(m_mutex);
        const std::uint64_t ticket = ++m_queued;
        m_queue.push_back(report);
        m_signal.notify_all();
        m_signal.wait(lock, [&] { return m_handled >= ticket; });
    }
    void Post(const firmware::DownloadReport& report) override {
        std::lock_guard lock(m_mutex);
        ++m_queued;
        m_queue.push_back(report);
        m_signal.notify_all();
    }

    // Handles reports until the run's end; beforeEach runs first for each report, on this
    // thread, as a user's action between two messages would.
    void RunToEnd(firmware::Downloader& downloader,
                  const std::function<void(const firmware::DownloadReport&)>& beforeEach = {}) {
        for (;;) {
            firmware::DownloadReport report;
            {
                std::unique_lock lock(m_mutex);
                m_signal.wait(lock, [&] { return !m_queue.empty(); });
                report = m_queue.front();
                m_queue.pop_front();
            }
            if (beforeEach)
                beforeEach(report);
            downloader.OnReport(report);
            reports.push_back(report);
            {
                std::lock_guard lock(m_mutex);
                ++m_handled;
                m_signal.notify_all();
            }
            if (report.kind == firmware::ReportKind::RunEnded)
                return;
        }
    }

    // Every report handled so far, in order.
    std::vector<firmware::DownloadReport> reports;

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::deque<firmware::DownloadReport> m_queue;
    std::uint64_t m_queued = 0;
    std::uint64_t m_handled = 0;
};

enum class Removal { Unplug, PowerCycle };

inline void PrintTo(Removal removal, std::ostream* out) {
    *out << (removal == Removal::Unplug ? "unplugged" : "power-cycled");
}

struct DownloaderWorld {
    std::shared_ptr<sim::Fx2Bridge> PlugBridge(sim::BridgeOptions options = {}) {
        auto bridge = std::make_shared<sim::Fx2Bridge>(std::move(options));
        ids.push_back(bus.Plug(bridge));
        bridges.push_back(bridge);
        Settle();
        return bridge;
    }
    static sim::BridgeOptions Booting(std::uint16_t vendorId, std::uint16_t productId) {
        sim::BridgeOptions options;
        options.eepromContent = sim::BootImageHeader(0xC2, vendorId, productId);
        return options;
    }
    std::unique_ptr<firmware::Downloader> MakeDownloader(Bytes file) {
        auto downloader = std::make_unique<firmware::Downloader>(
            backend ? *backend : bus, firmware::FirmwareFile{std::move(file)}, pump);
        downloader->FillList();
        return downloader;
    }
    // The EEPROM request's transfers, oldest first.
    std::vector<sim::TraceEntry> EepromRequests(bool in) {
        std::vector<sim::TraceEntry> found;
        for (const sim::TraceEntry& entry : bus.Trace().Entries()) {
            if (entry.endpoint == 0 && entry.setup && entry.setup->bRequest == 0xA9 &&
                entry.in == in) {
                found.push_back(entry);
            }
        }
        return found;
    }

    // Takes a bridge off the bus as a pulled cable does, or power-cycles it: unplugged and
    // plugged straight back, it comes up from what its EEPROM holds and is listed last.
    void Remove(std::size_t bridge, Removal removal) {
        if (removal == Removal::PowerCycle) {
            ids[bridge] = bus.Replug(ids[bridge]);
        } else {
            bus.Unplug(ids[bridge]);
            ids[bridge] = 0;
        }
        Settle();
    }
    // A bridge that was unplugged goes back in, listed last.
    void PlugAgain(std::size_t bridge) {
        if (ids[bridge] == 0)
            ids[bridge] = bus.Plug(bridges[bridge]);
        Settle();
    }
    // Returns once the program's way to the bus sees every change made to it so far.
    void Settle() {
        if (settle)
            settle();
    }

    sim::EmulatedBus bus;
    // The program's way to the bus, the bus itself unless a test gives another (libusb over
    // a mocked usbfs that carries the bus), and what makes that one see the bus's changes.
    link::UsbBackend* backend = nullptr;
    std::function<void()> settle;
    ReportPump pump;
    std::vector<sim::DeviceId> ids;
    std::vector<std::shared_ptr<sim::Fx2Bridge>> bridges;
};

// Removes a bridge while its next transfer on endpoint 0 is under way: the bus holds that
// transfer, and a helper thread removes the bridge as soon as it waits there. Made while the
// programming thread waits for a report to be handled, "next" is exactly the transfer that
// follows the report.
class RemovalDuringNextControlTransfer {
public:
    RemovalDuringNextControlTransfer(DownloaderWorld& world, std::size_t bridge, Removal removal)
        : m_world(world), m_bridge(bridge) {
        const sim::DeviceId id = world.ids[bridge];
        world.bus.HoldEndpoint(id, 0x00);
        m_helper = std::thread([this, id, removal] {
            // Only a bound against a test that would hang; the transfer comes long before.
            if (!m_world.bus.WaitUntilHeld(id, 0x00, std::chrono::seconds(60))) {
                m_world.bus.ReleaseEndpoint(id, 0x00);
                return;
            }
            if (removal == Removal::PowerCycle)
                m_newId = m_world.bus.Replug(id);
            else
                m_world.bus.Unplug(id);
            m_removed = true;
        });
    }
    ~RemovalDuringNextControlTransfer() { Finish(); }
    RemovalDuringNextControlTransfer(const RemovalDuringNextControlTransfer&) = delete;
    RemovalDuringNextControlTransfer& operator=(const RemovalDuringNextControlTransfer&) = delete;

    // Waits for the helper: true when it caught a transfer in flight and removed the bridge,
    // whose id in the world is then brought up to date.
    bool Finish() {
        if (m_helper.joinable()) {
            m_helper.join();
            if (m_removed)
                m_world.ids[m_bridge] = m_newId;
        }
        return m_removed;
    }

private:
    DownloaderWorld& m_world;
    const std::size_t m_bridge;
    // Written by the helper, read after joining it.
    sim::DeviceId m_newId = 0;
    bool m_removed = false;
    std::thread m_helper;
};

}  // namespace velmor8::testing
