// The downloader behind its dialog: the list of attached bridges with their class, version,
// state and progress, and the programming run that loads our RAM loader into each bridge,
// writes the firmware file into its boot EEPROM through it and reads it back.
//
// Threads: the user-interface thread owns everything here and calls every public member.
// While a run is under way (Busy) the programming thread alone uses the device, the file and
// the read-back array; it reads the overwrite, device-change and stop flags, which the
// user-interface thread writes. Its reports reach the user-interface thread through a
// ReportChannel, and only there do rows change.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "firmware/device_class.h"
#include "firmware/firmware_file.h"
#include "link/usb_device.h"

namespace velmor8::firmware {

inline constexpr int kMaxListedDevices = 8;
inline constexpr int kProgressBars = 50;
// Progress after the loader has started, after the EEPROM probe, after the write and after
// the read-back (with the first byte, which goes in last); the loader's records count up
// from 0 before these.
inline constexpr int kProgressLoaderStarted = 43;
inline constexpr int kProgressEepromProbed = 45;
inline constexpr int kProgressWritten = 47;
inline constexpr int kProgressReadBack = 49;

// Linux refuses control transfers with a longer data stage, so the EEPROM request moves the
// file in pieces of at most this size.
inline constexpr std::size_t kLongestControlTransfer = 4096;

// The status a row ends a run with, by its result.
inline constexpr const char* kEepromNotFoundText = "Failed: EEPROM not found";
inline constexpr const char* kVerificationFailedText = "Failed: error in firmware verification";
inline constexpr const char* kFinishedText = "Finished, need power cycle";

enum class RowState {
    Idle = 0,
    Programming = 1,
    EepromNotFound = 2,
    VerificationFailed = 3,
    Finished = 4
};

enum class ReportKind {
    Progress = 1,
    EepromNotFound = 2,
    VerificationFailed = 3,
    Finished = 4,
    RunEnded = 5
};

struct DownloadReport {
    ReportKind kind = ReportKind::Progress;
    int row = 0;
    int progress = 0;  // 0 for every kind but Progress
};

// How the programming thread's reports reach the user-interface thread.
class ReportChannel {
public:
    virtual ~ReportChannel() = default;
    // Returns once the user-interface thread has handled the report (Downloader::OnReport).
    virtual void Send(const DownloadReport& report) = 0;
    // Returns at once; the user-interface thread handles the report later.
    virtual void Post(const DownloadReport& report) = 0;
};

struct DeviceRow {
    std::string name;  // at most 16 characters
    std::string vendorId;
    std::string productId;
    std::string status;
    std::string version;
    RowState state = RowState::Idle;
    int progress = 0;
    bool otherProduct = false;
};

class Downloader {
public:
    // Creating it opens device 0, as every CUsbDevice does; the list is empty until FillList.
    Downloader(link::UsbBackend& usb, FirmwareFile file, ReportChannel& reports);
    // Only once no run is under way (the dialog sees to it): a run's reports need the
    // user-interface thread, which must not wait here for them.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // From now on lists and programs only the device at this bus path ("1-4.2"), whatever it
    // enumerates as; empty: every device, as the dialog lists them.
    void KeepOnly(std::string busPath) { m_only = std::move(busPath); }
    // Lists the first eight attached devices (or the one kept); every row goes back to idle.
    void FillList();
    // Fills the list again and starts a run over it. False, doing nothing, during a run.
    bool Start();
    // A report of the run, on the user-interface thread.
    void OnReport(const DownloadReport& report);
    // A device arrived or left: the list is filled again now, or once the run has ended.
    void OnDeviceChange();
    // The run stops before its next device; its end is reported as usual.
    void RequestStop();

    void SetOverwrite(bool overwrite);
    bool Overwrite() const { return m_overwrite.load(std::memory_order_acquire); }
    bool Busy() const { return m_busy; }

    int Count() const { return m_count; }
    std::size_t FileLength() const { return m_file.size(); }
    const std::array<DeviceRow, kMaxListedDevices>& Rows() const { return m_rows; }
    // Rows of other products are shown grey while they would be skipped.
    bool RowGreyed(int row) const { return m_rows[row].otherProduct && !Overwrite(); }

private:
    // Programs the devices at these indices, one a row, while the bus still holds the present
    // devices that the list was made from.
    void ProgrammingThread(std::vector<int> indices, int present);
    void ProgramDevice(int row);
    void LoadAndStartLoader(link::CUsbControlEndpoint& control, int row);
    bool EepromAnswersAfterErase(link::CUsbControlEndpoint& control);
    // Writes the file into the EEPROM and reads it back; true when it all read back as sent.
    bool WriteAndVerify(link::CUsbControlEndpoint& control, int row);
    void Progress(int row, int value);

    ReportChannel& m_reports;
    link::CUsbDevice m_device;
    const std::vector<std::uint8_t> m_file;
    // Kept for the dialog's life and not cleared between devices; a short read-back is a
    // failure whatever it left here.
    std::vector<std::uint8_t> m_readBack;

    // User-interface thread only.
    std::string m_only;
    int m_count = 0;
    std::array<int, kMaxListedDevices> m_indices{};  // each row's device on the bus
    int m_present = 0;  // devices attached when the list was made, listed or not
    std::array<DeviceRow, kMaxListedDevices> m_rows{};
    bool m_busy = false;

    // Written by the user-interface thread, read by the programming thread.
    std::atomic<bool> m_overwrite = false;
    std::atomic<bool> m_deviceChanged = false;
    std::atomic<bool> m_stopRequested = false;

    std::thread m_thread;
};

}  // namespace velmor8::firmware
