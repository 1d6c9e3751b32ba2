// CVelmor8Dlg, the main window: the skinned dialog of the main window template, the view the
// controller works through. Every user action goes to the controller; the window only maps
// widgets, events and timers onto it.
#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "control/controller.h"
#include "control/main_view.h"
#include "platform/document_opener.h"
#include "ui/firmware_upgrade.h"
#include "ui/window_place_book.h"

namespace velmor8::ui {

class CCustomDrawSliderCtrl;
class CListRegDlg;

// Everything the window and its controller work with; the application makes one of each,
// tests their own.
struct MainWindowContext {
    core::ControlState& state;
    core::UserMessages& messages;
    core::TimeSource& time;
    // The session on the board the window works with, over the state above.
    session::BoardSession& session;
    core::StreamControl& streams;
    std::filesystem::path startDirectory;
    platform::DocumentOpener& documents;
};

class CVelmor8Dlg final : public QDialog, public control::MainView {
public:
    // Builds the controls and runs the whole start-up: settings, board search, controls.
    explicit CVelmor8Dlg(const MainWindowContext& context);
    ~CVelmor8Dlg() override;

    control::Controller& Controller() { return *m_controller; }
    // The control with this id, or nullptr.
    QWidget* Control(int id) const;
    // The skin picture now shown.
    int SkinId() const { return m_skinId; }
    // Shutdown has run; the window is gone or going.
    bool Closed() const { return m_closed; }
    // The chip-probe timer (the window's timer 1).
    const QBasicTimer& DetectTimer() const { return m_detectTimer; }
    // The firmware upgrade flow of "Firmware" and of the old-firmware question.
    FirmwareUpgrade& Upgrade() { return *m_upgrade; }
    // Where the program's windows open, kept from one run to the next.
    WindowPlaceBook& Places() { return m_places; }

    // control::MainView
    void SetSliderColour(int id, core::Colour colour) override;
    void SetSliderPosition(int id, int position) override;
    int SliderPosition(int id) const override;
    void SetSliderRange(int id, int minimum, int maximum) override;
    void EnableSlider(int id, bool enable) override;
    void SetChecked(int id, bool checked) override;
    bool IsChecked(int id) const override;
    void SetEnabled(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void SetVisible(int id, bool visible) override;
    void SetText(int id, std::string_view text) override;
    control::Point ControlPosition(int id) const override;
    void MoveControl(int id, control::Point topLeft) override;
    std::optional<int> ReadInteger(int id) override;
    void WriteInteger(int id, int value) override;
    void LoadSkin(int pictureId) override;
    void SetSkinSwitching(bool enabled) override;
    void Repaint() override;
    void RedrawNow() override;
    void StartDetectTimer(int milliseconds) override;
    void StopDetectTimer() override;
    void PostOldFirmware() override;
    void RunInputSettings(int page) override;
    void OpenRegisterList() override;
    void FocusRegisterList() override;
    void RepaintRegisterList() override;
    void ShowBoardName(std::string_view name) override;
    void CloseWindow() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape, the dialog's cancel command, does nothing at all.
    void reject() override {}

private:
    template <typename Widget>
    Widget& ControlAs(int id) const;
    CCustomDrawSliderCtrl& Slider(int id) const;
    void ConnectCommands();
    void ConnectSliders();
    void OnCommand(int id);
    // Texts are black while the board is usable and grey otherwise; the connection line is
    // always black.
    void UpdateTextColours();

    void OpenHelpPage();
    void RunAboutBox();
    void RunFirmwareUpgrade();
    void RunApFilesDialog();
    void AskOldFirmwareQuestion();

    link::UsbBackend& m_usb;
    core::UserMessages& m_messages;
    core::ControlState& m_state;
    core::StreamControl& m_streams;
    platform::DocumentOpener& m_documents;
    std::filesystem::path m_startDirectory;
    std::map<int, QWidget*> m_controls;
    WindowPlaceBook m_places{persist::WindowPlacesFile()};
    QPixmap m_skin;
    int m_skinId = 0;
    QBasicTimer m_detectTimer;
    std::optional<bool> m_blackTexts;
    bool m_closed = false;
    std::unique_ptr<control::Controller> m_controller;
    std::unique_ptr<FirmwareUpgrade> m_upgrade;
    // Made at the first opening and kept, like the window's other parts, until the end.
    std::unique_ptr<CListRegDlg> m_registerList;
};

}  // namespace velmor8::ui
