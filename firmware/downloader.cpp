#include "firmware/downloader.h"

#include <algorithm>

#include "diag/log.h"
#include "firmware/loader_image.h"
#include "link/board_name.h"

namespace velmor8::firmware {
namespace {

using Control = link::CUsbControlEndpoint;

constexpr std::uint8_t kRamLoadRequest = 0xA0;
constexpr std::uint16_t kCpucsAddress = 0xE600;
constexpr std::uint8_t kCpuHeld = 0x01;
constexpr std::uint8_t kCpuRunning = 0x00;
constexpr std::uint8_t kNoEepromByte = 0xCD;
constexpr std::uint8_t kErased = 0xFF;
constexpr std::size_t kNameCharacters = 16;

// One vendor request on endpoint 0; the bytes it moved. A bridge that left one request
// unanswered for the whole give-up time is asked nothing more (the layer sends nothing to a
// device after a give-up), and the read-back then fails.
long VendorRequest(Control& control, Control::Direction direction, std::uint8_t request,
                   std::uint16_t value, std::uint8_t* data, std::size_t length) {
    control.Target = Control::Recipient::Device;
    control.ReqType = Control::RequestType::Vendor;
    control.Dir = direction;
    control.ReqCode = request;
    control.Value = value;
    control.Index = 0;
    long moved = static_cast<long>(length);
    control.Transfer(data, moved);
    return moved;
}

void LoadRam(Control& control, std::uint16_t address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    VendorRequest(control, Control::Direction::ToDevice, kRamLoadRequest, address, data.data(),
                  data.size());
}

void SetCpu(Control& control, std::uint8_t cpucs) {
    VendorRequest(control, Control::Direction::ToDevice, kRamLoadRequest, kCpucsAddress, &cpucs, 1);
}

bool ReadsNoEeprom(Control& control) {
    std::array<std::uint8_t, 2> probe{};
    VendorRequest(control, Control::Direction::FromDevice, kEepromRequest, 0, probe.data(),
                  probe.size());
    return probe[0] == kNoEepromByte && probe[1] == kNoEepromByte;
}

// EEPROM writes from this address, in pieces the host is allowed to send.
void WriteEeprom(Control& control, std::size_t address, std::span<std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size(); done += kLongestControlTransfer) {
        const std::size_t piece = std::min(kLongestControlTransfer, bytes.size() - done);
        VendorRequest(control, Control::Direction::ToDevice, kEepromRequest,
                      static_cast<std::uint16_t>(address + done), bytes.data() + done, piece);
    }
}

// EEPROM reads from this address, in pieces the host is allowed to ask for; the bytes that
// came, up to the first piece that fell short.
std::size_t ReadEeprom(Control& control, std::size_t address, std::span<std::uint8_t> bytes) {
    std::size_t total = 0;
    for (std::size_t done = 0; done < bytes.size(); done += kLongestControlTransfer) {
        const std::size_t piece = std::min(kLongestControlTransfer, bytes.size() - done);
        const long moved =
            VendorRequest(control, Control::Direction::FromDevice, kEepromRequest,
                          static_cast<std::uint16_t>(address + done), bytes.data() + done, piece);
        const std::size_t came = static_cast<std::size_t>(std::max(moved, 0L));
        total += came;
        if (came < piece)
            break;
    }
    return total;
}

}  // namespace

Downloader::Downloader(link::UsbBackend& usb, FirmwareFile file, ReportChannel& reports)
    : m_reports(reports), m_device(usb), m_file(std::move(file.bytes)), m_readBack(m_file.size()) {}

Downloader::~Downloader() {
    m_stopRequested.store(true, std::memory_order_release);
    if (m_thread.joinable())
        m_thread.join();
    m_device.Close();
}

void Downloader::FillList() {
    m_present = m_device.GetDeviceCount();
    m_count = 0;
    m_rows.fill(DeviceRow{});
    for (int index = 0; index < m_present && m_count < kMaxListedDevices; ++index) {
        if (!m_only.empty() &&
            link::BusPathText(m_device.Backend().Listed(index).location) != m_only)
            continue;
        m_device.Open(index);
        const DeviceDescription device = DescribeOpenDevice(m_device);
        m_device.Close();
        m_indices[static_cast<std::size_t>(m_count)] = index;
        DeviceRow& row = m_rows[static_cast<std::size_t>(m_count++)];
        row.name = device.name.substr(0, kNameCharacters);
        row.vendorId = UsbIdText(device.vendorId);
        row.productId = UsbIdText(device.productId);
        row.status = StatusText(device.deviceClass);
        row.otherProduct = !ProgrammedWithoutOverwrite(device.deviceClass);
        row.version = device.version;
    }
}

bool Downloader::Start() {
    if (m_busy)
        return false;
    // The last run posted its end and touches nothing more; this only collects the thread.
    if (m_thread.joinable())
        m_thread.join();
    FillList();
    m_busy = true;
    m_deviceChanged.store(false, std::memory_order_release);
    m_stopRequested.store(false, std::memory_order_release);
    m_thread =
        std::thread(&Downloader::ProgrammingThread, this,
                    std::vector<int>(m_indices.begin(), m_indices.begin() + m_count), m_present);
    return true;
}

void Downloader::OnReport(const DownloadReport& report) {
    if (report.kind == ReportKind::RunEnded) {
        m_busy = false;
        if (m_deviceChanged.load(std::memory_order_acquire))
            FillList();
        return;
    }
    if (report.row < 0 || report.row >= m_count)
        return;
    DeviceRow& row = m_rows[report.row];
    row.progress = std::clamp(report.progress, 0, kProgressBars);
    switch (report.kind) {
        case ReportKind::Progress:
            row.state = RowState::Programming;
            break;
        case ReportKind::EepromNotFound:
            row.state = RowState::EepromNotFound;
            row.status = kEepromNotFoundText;
            break;
        case ReportKind::VerificationFailed:
            row.state = RowState::VerificationFailed;
            row.status = kVerificationFailedText;
            break;
        case ReportKind::Finished:
            row.state = RowState::Finished;
            row.status = kFinishedText;
            break;
        case ReportKind::RunEnded:
            break;
    }
}

void Downloader::OnDeviceChange() {
    m_deviceChanged.store(true, std::memory_order_release);
    if (!m_busy)
        FillList();
}

void Downloader::RequestStop() {
    m_stopRequested.store(true, std::memory_order_release);
}

void Downloader::SetOverwrite(bool overwrite) {
    m_overwrite.store(overwrite, std::memory_order_release);
}

void Downloader::ProgrammingThread(std::vector<int> indices, int present) {
    for (int row = 0; row < static_cast<int>(indices.size()); ++row) {
        // A device change stops the run before the next device. Its notification may still be
        // on its way, so a device count that differs from the list's tells of it too: devices
        // behind one that has gone have moved down an index, and the next row's index would
        // open its neighbour.
        if (m_deviceChanged.load(std::memory_order_acquire) ||
            m_stopRequested.load(std::memory_order_acquire) ||
            m_device.GetDeviceCount() != present) {
            VELMOR8_LOG(Firmware, Info) << "the run stops before device " << row
                                        << ": a device came or went, or the window closes";
            break;
        }
        m_device.Open(indices[static_cast<std::size_t>(row)]);
        if (!m_device.ControlEndpoint())
            break;
        const DeviceClass deviceClass = ClassifyDevice(m_device.VendorId(), m_device.ProductId());
        if (ProgrammedWithoutOverwrite(deviceClass) || Overwrite())
            ProgramDevice(row);
        else
            VELMOR8_LOG(Firmware, Info)
                << "device " << row << " is skipped: " << StatusText(deviceClass);
        // The device under way may have been power-cycled, which leaves the count as it was
        // but lists it last: it has gone all the same.
        const bool gone = m_device.ControlEndpoint()->DeviceGone();
        m_device.Close();
        if (gone)
            break;
    }
    m_device.Close();
    m_reports.Post({ReportKind::RunEnded, 0, 0});
}

void Downloader::ProgramDevice(int row) {
    Control& control = *m_device.ControlEndpoint();
    VELMOR8_LOG(Firmware, Info) << "device " << row << " (" << diag::Hex{m_device.VendorId(), 4}
                                << ':' << diag::Hex{m_device.ProductId(), 4}
                                << "): loading the loader into its RAM";
    LoadAndStartLoader(control, row);
    const bool answered = !ReadsNoEeprom(control);
    Progress(row, kProgressEepromProbed);
    if (!answered && !EepromAnswersAfterErase(control)) {
        VELMOR8_LOG(Firmware, Warning) << "device " << row << ": no EEPROM answers the loader";
        m_reports.Send({ReportKind::EepromNotFound, row, 0});
        return;
    }
    VELMOR8_LOG(Firmware, Info) << "device " << row << ": writing " << m_file.size()
                                << " bytes into its EEPROM";
    const bool same = WriteAndVerify(control, row);
    if (same)
        VELMOR8_LOG(Firmware, Info) << "device " << row << ": the EEPROM reads back as the file";
    else
        VELMOR8_LOG(Firmware, Warning)
            << "device " << row << ": the EEPROM does not read back as the file";
    m_reports.Send({same ? ReportKind::Finished : ReportKind::VerificationFailed, row, 0});
}

void Downloader::LoadAndStartLoader(Control& control, int row) {
    SetCpu(control, kCpuHeld);
    const std::span<const LoaderRecord> records = LoaderImage();
    for (std::size_t k = 0; k < records.size(); ++k) {
        LoadRam(control, static_cast<std::uint16_t>(records[k].address & 0xFFFF), records[k].bytes);
        Progress(row, static_cast<int>(k));
    }
    SetCpu(control, kCpuRunning);
    Progress(row, kProgressLoaderStarted);
}

// An EEPROM that happens to hold 0xCD 0xCD at its start reads like none at all; after 0xFF
// 0xFF has gone there a real part reads differently.
bool Downloader::EepromAnswersAfterErase(Control& control) {
    std::array<std::uint8_t, 2> erased{kErased, kErased};
    VendorRequest(control, Control::Direction::ToDevice, kEepromRequest, 0, erased.data(),
                  erased.size());
    return !ReadsNoEeprom(control);
}

// The image's first byte tells the bridge at boot whether to load what follows. It becomes
// 0xFF before anything else is written, in a write cycle of its own: the EEPROM writes a page
// at a time, and a cut inside a cycle can leave any of the page's bytes old or new, so 0xFF
// going in with the header bytes beside it could leave the old marker over a torn header.
// Then the rest goes in and is read back; until it has read back as written the EEPROM starts
// with 0xFF, so a write cut short (a pulled cable, a power cut, a crash) or one that does not
// read back leaves a bridge that boots blank and can be programmed again, never a half-new or
// damaged image that the bridge would run. The marker goes in last and is read back on its
// own; the EEPROM ends with exactly the file's bytes.
bool Downloader::WriteAndVerify(Control& control, int row) {
    std::vector<std::uint8_t> withoutMarker = m_file;
    if (!withoutMarker.empty()) {
        withoutMarker[0] = kErased;
        WriteEeprom(control, 0, std::span(withoutMarker).first(1));
        WriteEeprom(control, 1, std::span(withoutMarker).subspan(1));
    }
    Progress(row, kProgressWritten);
    bool same = ReadEeprom(control, 0, m_readBack) == m_file.size() && m_readBack == withoutMarker;
    if (same && !m_file.empty()) {
        std::array<std::uint8_t, 1> marker{m_file[0]};
        WriteEeprom(control, 0, marker);
        same = ReadEeprom(control, 0, std::span(m_readBack).first(1)) == 1 && m_readBack == m_file;
    }
    Progress(row, kProgressReadBack);
    return same;
}

void Downloader::Progress(int row, int value) {
    m_reports.Send({ReportKind::Progress, row, value});
}

}  // namespace velmor8::firmware
