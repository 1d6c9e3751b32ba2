// firmware: the downloader's run over every attached bridge, with the window's file checks,
// the verification and each bridge's result.
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/file_access.h"
#include "firmware/downloader.h"
#include "firmware/firmware_file.h"
#include "platform/termination_signals.h"

namespace velmor8::cli {
namespace {

constexpr int kPollMs = 100;
constexpr std::array<std::string_view, 1> kFlags{"--yes"};

// The programming thread's reports, handed to the tool's thread, which handles them in
// order: a sent report returns once it has been handled there, a posted one at once.
class ReportQueue final : public firmware::ReportChannel {
public:
    void Send(const firmware::DownloadReport& report) override {
        std::unique_lock lock(m_mutex);
        const std::uint64_t ticket = Push(report);
        m_handledChanged.wait(lock, [&] { return m_handled > ticket; });
    }
    void Post(const firmware::DownloadReport& report) override {
        std::lock_guard lock(m_mutex);
        Push(report);
    }

    // The oldest report not yet taken, waiting for one at most this long.
    std::optional<firmware::DownloadReport> Take(int milliseconds) {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [&] { return !m_queue.empty(); });
        if (m_queue.empty())
            return std::nullopt;
        const firmware::DownloadReport report = m_queue.front();
        m_queue.pop_front();
        return report;
    }
    // The report taken last has been handled; its sender may go on.
    void Handled() {
        {
            std::lock_guard lock(m_mutex);
            ++m_handled;
        }
        m_handledChanged.notify_all();
    }

private:
    std::uint64_t Push(const firmware::DownloadReport& report) {
        m_queue.push_back(report);
        m_arrived.notify_all();
        return m_pushed++;
    }

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_arrived;
    std::condition_variable m_handledChanged;
    std::deque<firmware::DownloadReport> m_queue;
    std::uint64_t m_pushed = 0;
    std::uint64_t m_handled = 0;
};

std::string ProgressBar(int row, int progress) {
    std::string bar(static_cast<std::size_t>(firmware::kProgressBars), '.');
    bar.replace(0, static_cast<std::size_t>(progress), static_cast<std::size_t>(progress), '#');
    return "bridge " + std::to_string(row) + " [" + bar + "]";
}

// A bar redrawn in place on a terminal; elsewhere a line at each stage of a bridge's run.
void ShowProgress(Console& console, int row, int progress) {
    if (console.Terminal()) {
        console.Redraw(ProgressBar(row, progress));
        return;
    }
    const char* stage = nullptr;
    if (progress == firmware::kProgressLoaderStarted)
        stage = "our loader runs";
    else if (progress == firmware::kProgressWritten)
        stage = "written";
    else if (progress == firmware::kProgressReadBack)
        stage = "read back";
    if (stage)
        console.Say("bridge " + std::to_string(row) + ": " + stage);
}

std::string RowName(int row, const firmware::DeviceRow& device) {
    const std::string name = device.name.empty() ? "" : device.name + ", ";
    return "bridge " + std::to_string(row) + " (" + name + device.vendorId + ":" +
           device.productId + ")";
}

}  // namespace

Outcome RunFirmware(CommandContext& context) {
    const CommandOptions options = ParseCommandOptions(context.arguments, {}, kFlags);
    if (!options.error.empty())
        return WrongCommandLine(context.console, options.error);
    if (options.others.size() != 1)
        return WrongCommandLine(context.console, "firmware takes one firmware file (.iic)");
    const std::string& path = options.others[0];
    if (path.empty())
        return WrongCommandLine(context.console, "firmware takes a file name, not an empty one");

    firmware::FirmwareFile file;
    const std::string whyNot = WhyNotAReadableFile(path);
    const firmware::FirmwareCheck check = whyNot.empty() ? firmware::CheckFirmwareFile(path, &file)
                                                         : firmware::FirmwareCheck::CannotOpen;
    if (check != firmware::FirmwareCheck::Accepted) {
        context.console.Tell("cannot use " + path + ": " +
                             (whyNot.empty() ? firmware::FirmwareCheckMessage(check) : whyNot) +
                             "; name the board's firmware file (.iic)");
        return Outcome{ExitStatus::Failed};
    }
    const std::size_t bytes = file.bytes.size();

    ReportQueue reports;
    firmware::Downloader downloader(context.usb, std::move(file), reports);
    downloader.FillList();
    int ours = 0;
    for (int row = 0; row < downloader.Count(); ++row) {
        if (!downloader.Rows()[static_cast<std::size_t>(row)].otherProduct)
            ++ours;
    }
    if (ours == 0) {
        context.console.Tell("no Velmor8 board or bridge is attached");
        return Outcome{ExitStatus::NoBoard};
    }
    if (!options.Flag("--yes") &&
        !context.console.Ask("Write " + path + " (" + std::to_string(bytes) +
                             " bytes) into the boot EEPROM of " + std::to_string(ours) +
                             (ours == 1 ? " bridge?" : " bridges?"))) {
        context.console.Tell("nothing was written");
        return Outcome{ExitStatus::Failed};
    }

    platform::TerminationSignals signals;
    downloader.Start();
    bool stopping = false;
    while (downloader.Busy()) {
        if (!stopping && signals.TakeSignals()) {
            stopping = true;
            context.console.Tell("stopping once the bridge under way is done");
            downloader.RequestStop();
        }
        const auto report = reports.Take(kPollMs);
        if (!report)
            continue;
        downloader.OnReport(*report);
        if (report->kind == firmware::ReportKind::Progress && report->row < downloader.Count()) {
            // The row's progress, which the downloader keeps within the bar.
            ShowProgress(context.console, report->row,
                         downloader.Rows()[static_cast<std::size_t>(report->row)].progress);
        }
        reports.Handled();
    }

    Outcome outcome;
    Json bridges = Json::Array();
    bool anyFinished = false;
    for (int row = 0; row < downloader.Count(); ++row) {
        const firmware::DeviceRow& device = downloader.Rows()[static_cast<std::size_t>(row)];
        const bool finished = device.state == firmware::RowState::Finished;
        const bool done = device.state != firmware::RowState::Idle;
        anyFinished = anyFinished || finished;
        if (!device.otherProduct && !finished)
            outcome.status = ExitStatus::Failed;
        const std::string result = device.otherProduct ? "left alone: other product"
                                   : done              ? device.status
                                                       : "not programmed";
        if (finished || device.otherProduct) {
            context.console.Say(RowName(row, device) + ": " + result);
        } else {
            context.console.Tell(RowName(row, device) + ": " + result);
        }
        Json entry = Json::Object();
        entry.Set("index", row);
        entry.Set("name", device.name);
        entry.Set("vendor_id", device.vendorId);
        entry.Set("product_id", device.productId);
        entry.Set("programmed", done);
        entry.Set("finished", finished);
        entry.Set("result", result);
        bridges.Push(std::move(entry));
    }
    if (anyFinished)
        context.console.Say("power-cycle each finished board to start its new firmware");
    if (stopping)
        outcome.signal = signals.Received();
    outcome.fields.Set("file", path);
    outcome.fields.Set("bytes", static_cast<std::int64_t>(bytes));
    outcome.fields.Set("bridges", std::move(bridges));
    return outcome;
}

}  // namespace velmor8::cli
