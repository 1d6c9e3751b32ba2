// CDownloaderDlg, the downloader window: the list of attached bridges with owner-drawn rows
// and progress bars, "Overwrite other products", "Start" and "Close". The behaviour is the
// downloader's (firmware/downloader.h); this window shows it and hands the programming
// thread's reports over to the user-interface thread.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include "firmware/downloader.h"

namespace velmor8::ui {

// What to do once a run has left bridges that boot their new firmware only at the next
// power-on: the board's own, and the demo's emulated board says its own.
inline constexpr const char* kPowerCycleAdvice =
    "Now unplug the board and plug it in again, so that it starts the new firmware; then "
    "Close.";
inline constexpr const char* kRestartedAdvice =
    "The board runs the new firmware: Close, and the main window connects to it.";

class CDownloaderDlg final : public QDialog {
public:
    // The dialog names the file it writes, found at path, with the version it holds.
    // onlyBridge: the bus path of the one bridge to list and program; empty for all of them.
    CDownloaderDlg(link::UsbBackend& usb, firmware::FirmwareFile file, QWidget* parent,
                   const std::filesystem::path& path = {}, std::string onlyBridge = {});
    ~CDownloaderDlg() override;

    // The words of the step after a run, in place of kPowerCycleAdvice.
    void SetPowerCycleAdvice(std::string advice);

    // A device arrived or left.
    void OnDeviceChange();

    const firmware::Downloader& Model() const { return m_downloader; }
    QTreeWidget& List() { return *m_list; }
    QPushButton& StartButton() { return *m_start; }
    QPushButton& CloseButton() { return *m_close; }
    const QLabel& FileLine() const { return *m_fileLine; }
    // What to do next, once a run has programmed a bridge; hidden before.
    const QLabel& NextStep() const { return *m_nextStep; }
    // A bridge that a run has programmed shows its old identity still, until its power cycle
    // (which fills the list afresh).
    bool AwaitsPowerCycle() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter and Escape do nothing; only "Close" ends the window.
    void accept() override {}
    void reject() override {}

private:
    // The programming thread waits in Send until this window has handled the report, so
    // nothing that handles one may wait for the thread.
    class Reports final : public firmware::ReportChannel {
    public:
        explicit Reports(CDownloaderDlg& dialog) : m_dialog(dialog) {}
        void Send(const firmware::DownloadReport& report) override;
        void Post(const firmware::DownloadReport& report) override;

    private:
        CDownloaderDlg& m_dialog;
    };

    void OnStart();
    void OnClose();
    void OnReport(const firmware::DownloadReport& report);
    void ShowRows();
    void ShowNextStep();

    Reports m_reports{*this};
    firmware::Downloader m_downloader;
    QTreeWidget* m_list = nullptr;
    QLabel* m_fileLine = nullptr;
    QLabel* m_nextStep = nullptr;
    std::string m_powerCycleAdvice = kPowerCycleAdvice;
    // A run has programmed a bridge since the window opened.
    bool m_programmed = false;
    QCheckBox* m_overwrite = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
    // "Close" came during a run: the window ends when the run does.
    bool m_closeWhenEnded = false;
};

}  // namespace velmor8::ui
