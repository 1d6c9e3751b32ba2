// The main window's upgrade flow, from "Firmware" or from the old-firmware question: pick a
// file, check it, show the downloader with it, and reconnect the board once it has closed.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/user_messages.h"
#include "link/usb_backend.h"

namespace velmor8::ui {

class CDownloaderDlg;

inline constexpr const char* kFirmwareFileFilter = "firmware file (.iic) (*.iic)";
inline constexpr const char* kFirmwareFileBoxTitle = "Open a Firmware File for the USB Bridge";
inline constexpr const char* kAwaitingPowerCycleText = "Firmware written: power-cycle the board";
inline constexpr const char* kOldFirmwareQuestion =
    "Board with old firmware found. The firmware has to be upgraded before any further "
    "operation. Continue to upgrade it?";

// The file-open dialog, a seam so that tests pick the file.
class FirmwareFileChooser {
public:
    virtual ~FirmwareFileChooser() = default;
    // An existing file, or nothing when the user cancels. The dialog opens in folder, or
    // where it opens by itself when folder is empty.
    virtual std::optional<std::filesystem::path> Choose(QWidget& owner,
                                                        const std::filesystem::path& folder) = 0;
};

class QtFirmwareFileChooser final : public FirmwareFileChooser {
public:
    std::optional<std::filesystem::path> Choose(QWidget& owner,
                                                const std::filesystem::path& folder) override;
};

class FirmwareUpgrade {
public:
    FirmwareUpgrade(QWidget& owner, link::UsbBackend& usb, core::UserMessages& messages,
                    std::function<void()> reconnectBoard);

    // Tests put their own file dialog here.
    void SetFileChooser(FirmwareFileChooser& chooser) { m_chooser = &chooser; }
    // Where the file dialog opens; the demo mode offers its firmware file's folder.
    void SetFileFolder(std::filesystem::path folder) { m_fileFolder = std::move(folder); }
    // What the downloader tells the user to do once the new firmware waits for a power cycle;
    // the demo mode names its emulated board's button.
    void SetPowerCycleAdvice(std::string advice) { m_powerCycleAdvice = std::move(advice); }
    // Where the main window says that the bridge it finds waits for its power cycle.
    void SetStatusLine(std::function<void(const char*)> show) { m_showStatus = std::move(show); }
    // The one bridge the downloader lists and programs, asked for as it opens (the bus path of
    // the board the window was started for); without this, every bridge.
    void SetOnlyBridge(std::function<std::string()> bridge) { m_onlyBridge = std::move(bridge); }

    // Does nothing while a flow is under way already.
    void Run();
    // Does nothing while the question or a flow is open: a board flapping on the bus behind
    // the open box would stack one box on another. Nor is it asked while a bridge that has
    // just been programmed still shows its old identity because it has not been power-cycled
    // yet: the status line says that instead.
    void AskOldFirmware();
    // Hands a device change to the downloader while it is shown; false when none is, so the
    // main window handles it itself. While the downloader programs, the main window leaves
    // the devices alone: it reconnects once the downloader has closed anyway.
    bool OnDeviceChange();
    // A run has programmed bridges that have not left the bus since to start anew.
    bool AwaitingPowerCycle() const { return m_awaitingCount.has_value(); }

private:
    QWidget& m_owner;
    link::UsbBackend& m_usb;
    core::UserMessages& m_messages;
    std::function<void()> m_reconnectBoard;
    QtFirmwareFileChooser m_qtChooser;
    FirmwareFileChooser* m_chooser = &m_qtChooser;
    std::filesystem::path m_fileFolder;  // empty: wherever the file dialog opens by itself
    std::string m_powerCycleAdvice;      // empty: the downloader's own words
    std::function<void(const char*)> m_showStatus;
    // While programmed bridges wait for their power cycle: how many devices the bus held when
    // the downloader closed. A power cycle takes a bridge off the bus, so fewer than that
    // ends the wait.
    std::optional<int> m_awaitingCount;
    std::function<std::string()> m_onlyBridge;
    bool m_running = false;
    bool m_asking = false;
    CDownloaderDlg* m_dialog = nullptr;
};

}  // namespace velmor8::ui
