// firmware: the downloader's run over one bridge, the one named or the only one attached, with
// the window's file checks, the verification and the bridge's result.
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/file_access.h"
#include "cli/terminal_text.h"
#include "firmware/downloader.h"
#include "firmware/firmware_file.h"
#include "platform/termination_signals.h"
#include "session/attached_devices.h"

namespace velmor8::cli {
namespace {

// The longest wait for a report before the loop looks at the signals and at Busy() again.
constexpr int kPollMs = 100;
constexpr std::array<std::string_view, 1> kFlags{"--yes"};

// The programming thread's reports, handed to the tool's thread, which handles them in
// order: a sent report returns once it has been handled there, a posted one at once.
class ReportQueue final : public firmware::ReportChannel {
public:
    // Blocks the programming thread until the tool's thread has called Handled() for this report
    // and for those queued before it.
    void Send(const firmware::DownloadReport& report) override {
        std::unique_lock lock(m_mutex);
        const std::uint64_t ticket = Push(report);
        // A ticket is the number of reports pushed before this one, so the third report holds
        // ticket 2 and goes on once m_handled reaches 3. The wait gives up the mutex meanwhile,
        // without which Take and Handled could not get in.
        m_handledChanged.wait(lock, [&] { return m_handled > ticket; });
    }
    void Post(const firmware::DownloadReport& report) override {
        std::lock_guard lock(m_mutex);
        Push(report);
    }

    // The oldest report not yet taken, waiting for one at most this long.
    std::optional<firmware::DownloadReport> Take(int milliseconds) {
        std::unique_lock lock(m_mutex);
        // The condition is tested before waiting too, so a report that is already queued is
        // returned at once and a spurious wake-up does not end the wait early.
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
            // Posted reports count here as well, because they use up tickets too. Call this once
            // for each report taken, in order: a call left out would keep a sender waiting, and
            // one too many would let a sender go before its report is handled.
            std::lock_guard lock(m_mutex);
            ++m_handled;
        }
        // Wakes every waiting sender, since each has to compare the count with its own ticket.
        m_handledChanged.notify_all();
    }

private:
    // The caller holds m_mutex. Returns the report's ticket, counted from 0.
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

std::string ProgressBar(const std::string& bridge, int progress) {
    std::string bar(static_cast<std::size_t>(firmware::kProgressBars), '.');
    bar.replace(0, static_cast<std::size_t>(progress), static_cast<std::size_t>(progress), '#');
    return "bridge " + bridge + " [" + bar + "]";
}

// A bar redrawn in place on a terminal; elsewhere a line at each stage of a bridge's run.
void ShowProgress(Console& console, const std::string& bridge, int progress) {
    if (console.Terminal()) {
        console.Redraw(ProgressBar(bridge, progress));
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
        console.Say("bridge " + bridge + ": " + stage);
}

std::string RowName(const std::string& bridge, const firmware::DeviceRow& device) {
    // The product string is the device's own, which may hold anything.
    const std::string name = device.name.empty() ? "" : PrintableText(device.name) + ", ";
    return "bridge " + bridge + " (" + name + device.vendorId + ":" + device.productId + ")";
}

bool Programmable(const session::AttachedDevice& device) {
    return firmware::ProgrammedWithoutOverwrite(
        firmware::ClassifyDevice(device.vendorId, device.productId));
}

// The one bridge to program: the one named, or the only one of ours attached. Nothing, with
// the outcome to end with, where that is not one bridge.
std::variant<session::AttachedDevice, Outcome> BridgeToProgram(CommandContext& context) {
    session::BoardSession& board = context.board.Get();
    const std::vector<session::AttachedDevice> attached = session::ListAttached(board.Device());
    const std::string& name = context.board.DeviceName();
    if (!name.empty()) {
        const std::vector<session::AttachedDevice> named =
            session::DevicesNamed(board.Device(), attached, name);
        if (named.empty()) {
            context.console.Tell("no board or bridge named " + name +
                                 " is attached; velmor8ctl list shows the names of those that are");
            return Outcome{ExitStatus::NoBoard};
        }
        if (named.size() > 1) {
            return WrongCommandLine(context.console, "several bridges have the serial number " +
                                                         name + " (" +
                                                         PrintableText(session::NameList(named)) +
                                                         "): name one by its bus path");
        }
        if (!Programmable(named[0]))
            return WrongCommandLine(context.console,
                                    name + " is no bridge of ours; it is left alone");
        return named[0];
    }
    std::vector<session::AttachedDevice> ours = attached;
    std::erase_if(ours,
                  [](const session::AttachedDevice& device) { return !Programmable(device); });
    if (ours.empty()) {
        context.console.Tell("no Velmor8 board or bridge is attached");
        return Outcome{ExitStatus::NoBoard};
    }
    if (ours.size() > 1)
        return WrongCommandLine(context.console,
                                SeveralDevicesText("bridges", session::NameList(ours)));
    return ours[0];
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

    const auto chosen = BridgeToProgram(context);
    if (const Outcome* refused = std::get_if<Outcome>(&chosen))
        return *refused;
    const std::string bridge = std::get<session::AttachedDevice>(chosen).name.busPath;
    // Nothing of the session's stays open while the downloader works on the bridge.
    context.board.Get().Disconnect();

    ReportQueue reports;
    firmware::Downloader downloader(context.board.Backend(), std::move(file), reports);
    // Whatever else is attached stays as it is: only this bridge is listed and programmed.
    downloader.KeepOnly(bridge);
    downloader.FillList();
    if (downloader.Count() == 0) {
        context.console.Tell("the bridge " + bridge + " has gone");
        return Outcome{ExitStatus::NoBoard};
    }
    if (!options.Flag("--yes") &&
        !context.console.Ask("Write " + path + " (" + std::to_string(bytes) +
                             " bytes) into the boot EEPROM of bridge " + bridge + "?")) {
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
            ShowProgress(context.console, bridge,
                         downloader.Rows()[static_cast<std::size_t>(report->row)].progress);
        }
        reports.Handled();
    }

    Outcome outcome;
    Json bridges = Json::array();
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
            context.console.Say(RowName(bridge, device) + ": " + result);
        } else {
            context.console.Tell(RowName(bridge, device) + ": " + result);
        }
        Json entry = Json::object();
        entry["index"] = row;
        entry["bus_path"] = bridge;
        entry["name"] = device.name;
        entry["vendor_id"] = device.vendorId;
        entry["product_id"] = device.productId;
        entry["programmed"] = done;
        entry["finished"] = finished;
        entry["result"] = result;
        bridges.push_back(std::move(entry));
    }
    if (anyFinished)
        context.console.Say("power-cycle the board to start its new firmware");
    if (stopping)
        outcome.signal = signals.Received();
    outcome.fields["file"] = path;
    outcome.fields["bytes"] = static_cast<std::int64_t>(bytes);
    outcome.fields["bridges"] = std::move(bridges);
    return outcome;
}

}  // namespace velmor8::cli
