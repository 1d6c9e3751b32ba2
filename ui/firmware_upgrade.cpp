#include "ui/firmware_upgrade.h"

#include <QFile>
#include <QFileDialog>

#include "firmware/firmware_file.h"
#include "ui/downloader_dialog.h"
#include "ui/file_dialog_size.h"

namespace velmor8::ui {
namespace {

const char* const kErrorCaption = "Error";
const char* const kNoteCaption = "Note";

}  // namespace

std::optional<std::filesystem::path> QtFirmwareFileChooser::Choose(
    QWidget& owner, const std::filesystem::path& folder) {
    QFileDialog dialog(&owner, QString::fromLatin1(kFirmwareFileBoxTitle),
                       QString::fromStdString(folder.string()),
                       QString::fromLatin1(kFirmwareFileFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    SizeForItsColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

FirmwareUpgrade::FirmwareUpgrade(QWidget& owner, link::UsbBackend& usb,
                                 core::UserMessages& messages, std::function<void()> reconnectBoard)
    : m_owner(owner),
      m_usb(usb),
      m_messages(messages),
      m_reconnectBoard(std::move(reconnectBoard)) {}

void FirmwareUpgrade::Run() {
    if (m_running)
        return;
    m_running = true;
    const std::optional<std::filesystem::path> path = m_chooser->Choose(m_owner, m_fileFolder);
    if (!path) {
        m_running = false;
        return;
    }
    firmware::FirmwareFile file;
    const firmware::FirmwareCheck check = firmware::CheckFirmwareFile(*path, &file);
    if (check != firmware::FirmwareCheck::Accepted) {
        m_messages.InformCaptioned(firmware::FirmwareCheckMessage(check), kErrorCaption,
                                   core::MessageIcon::Error);
        m_running = false;
        return;
    }
    {
        CDownloaderDlg dialog(m_usb, std::move(file), &m_owner, *path,
                              m_onlyBridge ? m_onlyBridge() : std::string());
        if (!m_powerCycleAdvice.empty())
            dialog.SetPowerCycleAdvice(m_powerCycleAdvice);
        // Modal to the main window and every window it owns; a window of its own, as the demo
        // mode's emulated board window is, stays usable: it stands for the user's hands on the
        // board, which must be free to power-cycle it while the downloader waits for that.
        dialog.setWindowModality(Qt::WindowModal);
        m_dialog = &dialog;
        dialog.exec();
        m_dialog = nullptr;
        if (dialog.AwaitsPowerCycle())
            m_awaitingCount = m_usb.DeviceCount();
    }
    m_running = false;
    m_reconnectBoard();
}

void FirmwareUpgrade::AskOldFirmware() {
    if (m_asking || m_running)
        return;
    if (m_awaitingCount) {
        if (m_showStatus)
            m_showStatus(kAwaitingPowerCycleText);
        return;
    }
    m_asking = true;
    const bool upgrade = m_messages.ConfirmCaptioned(kOldFirmwareQuestion, kNoteCaption);
    m_asking = false;
    if (upgrade)
        Run();
}

bool FirmwareUpgrade::OnDeviceChange() {
    if (m_awaitingCount && m_usb.DeviceCount() < *m_awaitingCount)
        m_awaitingCount.reset();
    if (!m_dialog)
        return false;
    m_dialog->OnDeviceChange();
    return true;
}

}  // namespace velmor8::ui
