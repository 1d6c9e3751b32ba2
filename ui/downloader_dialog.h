// CDownloaderDlg, the downloader window: the list of attached bridges with owner-drawn rows
// and progress bars, "Overwrite other products", "Start" and "Close". The behaviour is the
// downloader's (firmware/downloader.h); this window shows it and hands the programming
// thread's reports over to the user-interface thread.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include "firmware/downloader.h"

namespace velmor8::ui {

class CDownloaderDlg final : public QDialog {
public:
    // onlyBridge: the bus path of the one bridge to list and program; empty for all of them.
    CDownloaderDlg(link::UsbBackend& usb, firmware::FirmwareFile file, QWidget* parent,
                   std::string onlyBridge = {});
    ~CDownloaderDlg() override;

    // A device arrived or left.
    void OnDeviceChange();

    const firmware::Downloader& Model() const { return m_downloader; }
    QTreeWidget& List() { return *m_list; }
    QPushButton& StartButton() { return *m_start; }
    QPushButton& CloseButton() { return *m_close; }
    QCheckBox& OverwriteBox() { return *m_overwrite; }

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

    Reports m_reports{*this};
    firmware::Downloader m_downloader;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
    // "Close" came during a run: the window ends when the run does.
    bool m_closeWhenEnded = false;
};

}  // namespace velmor8::ui
