#include "ui/main_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimerEvent>
#include <QToolTip>
#include <algorithm>
#include <iterator>

#include "control/decimal_integer.h"
#include "core/documents.h"
#include "core/main_window_ids.h"
#include "core/status_texts.h"
#include "firmware/device_class.h"
#include "link/device_discovery.h"
#include "platform/process_priority.h"
#include "ui/about_dialog.h"
#include "ui/ap_files_dialog.h"
#include "ui/custom_draw_slider.h"
#include "ui/input_dialog.h"
#include "ui/main_window_template.h"
#include "ui/pictures.h"
#include "ui/register_list_dialog.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"
#include "ui/window_events.h"

namespace velmor8::ui {
namespace {

using namespace core;

const QColor kBlackText{0, 0, 0};
const QColor kGreyText{kDisabledGrey.red, kDisabledGrey.green, kDisabledGrey.blue};

template <std::size_t N>
int IndexOf(const std::array<int, N>& ids, int id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(std::distance(ids.begin(), it));
}

void SetTextColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

}  // namespace

CVelmor8Dlg::CVelmor8Dlg(const MainWindowContext& context)
    : m_usb(context.session.Backend()),
      m_messages(context.messages),
      m_state(context.state),
      m_streams(context.streams),
      m_documents(context.documents),
      m_startDirectory(context.startDirectory) {
    const WindowTemplate& layout = MainWindowTemplate();
    setWindowTitle(QString::fromUtf8(layout.caption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const PixelSize size = WindowPixels(layout.width, layout.height);
    setFixedSize(size.width, size.height);
    setWindowIcon(ProgramIcon());

    m_controls = BuildControls(*this, layout);
    ApplyTooltips(*this, TipWindow::Main);
    SetTextColour(ControlAs<QLabel>(IDC_STATUS_LINE), QPalette::WindowText, kBlackText);
    // The direct-access boxes show the two numbers they stand for, 0 until a register is
    // read or written.
    WriteInteger(IDC_ADDRESS, 0);
    WriteInteger(IDC_DATA, 0);
    ConnectCommands();
    ConnectSliders();

    // Hotplug arrives on the backend's thread; the window handles it on its own.
    m_usb.SetDeviceChangeCallback(
        [this] { QCoreApplication::postEvent(this, new QEvent(DeviceChangeEvent())); });

    m_upgrade = std::make_unique<FirmwareUpgrade>(*this, m_usb, m_messages,
                                                  [this] { m_controller->ReconnectBoard(); });
    m_upgrade->SetStatusLine([this](const char* text) { SetText(IDC_STATUS_LINE, text); });
    // A window started for one board upgrades that board's bridge alone.
    if (session::BoardSession& session = context.session; !session.DeviceName().empty())
        m_upgrade->SetOnlyBridge([&session] { return session.NamedBusPath(); });
    m_controller = std::make_unique<control::Controller>(
        control::ControllerContext{*this, context.messages, context.time, context.session,
                                   context.streams, context.startDirectory});
    m_controller->Start();
    platform::RaiseProcessPriority();
}

CVelmor8Dlg::~CVelmor8Dlg() {
    // Once this returns no callback runs or starts, so none can post to a dead window.
    m_usb.SetDeviceChangeCallback({});
}

QWidget* CVelmor8Dlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

template <typename Widget>
Widget& CVelmor8Dlg::ControlAs(int id) const {
    return *static_cast<Widget*>(m_controls.at(id));
}

CCustomDrawSliderCtrl& CVelmor8Dlg::Slider(int id) const {
    return ControlAs<CCustomDrawSliderCtrl>(id);
}

void CVelmor8Dlg::ConnectCommands() {
    for (const auto& [id, widget] : m_controls) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const int command = id;
            connect(button, &QAbstractButton::clicked, this,
                    [this, command] { OnCommand(command); });
        }
    }
}

// Every position the user gives a slider, each step of a drag included, reaches the
// controller; positions the controller sets come without a signal.
void CVelmor8Dlg::ConnectSliders() {
    for (int id : kVolumeSliderIds)
        Slider(id).installEventFilter(this);
    for (int id : {IDC_THRESHOLD_SLIDER, IDC_TIME_SLIDER})
        Slider(id).installEventFilter(this);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        connect(&Slider(kVolumeSliderIds[channel]), &QSlider::valueChanged, this,
                [this, channel](int position) { m_controller->OnVolumeSlider(channel, position); });
    }
    connect(&Slider(IDC_THRESHOLD_SLIDER), &QSlider::valueChanged, this,
            [this](int position) { m_controller->OnThresholdSlider(position); });
    connect(&Slider(IDC_TIME_SLIDER), &QSlider::valueChanged, this,
            [this](int position) { m_controller->OnTimeSlider(position); });
}

void CVelmor8Dlg::OnCommand(int id) {
    control::Controller& controller = *m_controller;
    switch (id) {
        case IDC_CLOSE:
            controller.Shutdown();
            return;
        case IDC_HELP:
            OpenHelpPage();
            return;
        case IDC_ABOUT:
            RunAboutBox();
            return;
        case IDC_FIRMWARE:
            RunFirmwareUpgrade();
            return;
        case IDC_AP_FILES:
            RunApFilesDialog();
            return;
        case IDC_STREAM_AUDIO:
            controller.OnStreamAudio();
            return;
        case IDC_STREAM_TONE:
            controller.OnStreamTone();
            return;
        case IDC_DEFAULT:
            controller.OnPreset(Preset::Default);
            return;
        case IDC_DEFAULT_2CH:
            controller.OnPreset(Preset::Default2Ch);
            return;
        case IDC_DSD_DEFAULTS:
            controller.OnPreset(Preset::DsdDefaults);
            return;
        case IDC_LIST_REGISTERS:
            controller.OnListRegisters();
            return;
        case IDC_LOCK_ALL_TRIMS:
            controller.OnLockAllTrims();
            return;
        case IDC_MUTE_DACS:
            controller.OnMuteDacs();
            return;
        case IDC_AUTOMUTE_CHANGE:
            controller.OnAutomuteViewSwitch();
            return;
        case IDC_READ:
            controller.OnReadRegister();
            return;
        case IDC_WRITE:
            controller.OnWriteRegister();
            return;
        default:
            break;
    }
    if (const int page = IndexOf(kPageButtonIds, id); page >= 0) {
        controller.OnPageButton(page + 1);
    } else if (IndexOf(kPolarityBoxIds, id) >= 0) {
        controller.OnPolarityBox();
    } else if (const int pair = IndexOf(kLockTrimsIds, id); pair >= 0) {
        controller.OnLockTrims(pair);
    }
}

void CVelmor8Dlg::SetSliderColour(int id, Colour colour) {
    Slider(id).SetColor(colour);
}

void CVelmor8Dlg::SetSliderPosition(int id, int position) {
    CCustomDrawSliderCtrl& slider = Slider(id);
    slider.m_nPos = position;
    slider.SetPosition(position);
}

int CVelmor8Dlg::SliderPosition(int id) const {
    return Slider(id).value();
}

void CVelmor8Dlg::SetSliderRange(int id, int minimum, int maximum) {
    CCustomDrawSliderCtrl& slider = Slider(id);
    const QSignalBlocker quiet(slider);
    slider.setRange(minimum, maximum);
}

void CVelmor8Dlg::EnableSlider(int id, bool enable) {
    Slider(id).EnableSlider(enable);
}

void CVelmor8Dlg::SetChecked(int id, bool checked) {
    ControlAs<QAbstractButton>(id).setChecked(checked);
}

bool CVelmor8Dlg::IsChecked(int id) const {
    return ControlAs<QAbstractButton>(id).isChecked();
}

void CVelmor8Dlg::SetEnabled(int id, bool enabled) {
    m_controls.at(id)->setEnabled(enabled);
}

bool CVelmor8Dlg::IsEnabled(int id) const {
    return m_controls.at(id)->isEnabled();
}

void CVelmor8Dlg::SetVisible(int id, bool visible) {
    m_controls.at(id)->setVisible(visible);
}

void CVelmor8Dlg::SetText(int id, std::string_view text) {
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QWidget* widget = m_controls.at(id);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
        // At once, like the sliders, so the labels follow them through an animation.
        label->repaint();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        box->setText(value);
    }
}

control::Point CVelmor8Dlg::ControlPosition(int id) const {
    const QWidget* widget = m_controls.at(id);
    return {widget->x(), widget->y()};
}

void CVelmor8Dlg::MoveControl(int id, control::Point topLeft) {
    m_controls.at(id)->move(topLeft.x, topLeft.y);
}

std::optional<int> CVelmor8Dlg::ReadInteger(int id) {
    return control::ParseDecimalInteger(ControlAs<QLineEdit>(id).text().toStdString());
}

void CVelmor8Dlg::WriteInteger(int id, int value) {
    ControlAs<QLineEdit>(id).setText(QString::number(value));
}

void CVelmor8Dlg::LoadSkin(int pictureId) {
    m_skin = LoadPicture(pictureId);
    m_skinId = pictureId;
}

// While the skin is being switched nothing of the window is painted, so no frame can show
// the old skin behind the new controls or the other way round.
void CVelmor8Dlg::SetSkinSwitching(bool enabled) {
    setUpdatesEnabled(enabled);
}

void CVelmor8Dlg::Repaint() {
    UpdateTextColours();
    update();
}

void CVelmor8Dlg::RedrawNow() {
    UpdateTextColours();
    repaint();
}

void CVelmor8Dlg::UpdateTextColours() {
    const bool black = m_controller->BoardUsable();
    if (m_blackTexts == black)
        return;
    m_blackTexts = black;
    const QColor& colour = black ? kBlackText : kGreyText;
    for (const auto& [id, widget] : m_controls) {
        if (id == IDC_STATUS_LINE)
            continue;
        if (qobject_cast<QLabel*>(widget))
            SetTextColour(*widget, QPalette::WindowText, colour);
        else if (qobject_cast<QLineEdit*>(widget))
            SetTextColour(*widget, QPalette::Text, colour);
    }
}

void CVelmor8Dlg::StartDetectTimer(int milliseconds) {
    // One timer slot, as timer id 1 is: starting it again restarts it.
    m_detectTimer.start(milliseconds, this);
}

void CVelmor8Dlg::StopDetectTimer() {
    m_detectTimer.stop();
}

void CVelmor8Dlg::PostOldFirmware() {
    QCoreApplication::postEvent(this, new QEvent(WM_APP_OLD_FIRMWARE));
}

void CVelmor8Dlg::ShowBoardName(std::string_view name) {
    const QString caption = QString::fromUtf8(MainWindowTemplate().caption);
    setWindowTitle(name.empty() ? caption
                                : caption + QStringLiteral(" (%1)").arg(QString::fromUtf8(
                                                name.data(), static_cast<qsizetype>(name.size()))));
}

void CVelmor8Dlg::CloseWindow() {
    m_closed = true;
    m_detectTimer.stop();
    m_places.KeepShownWindows();
    done(QDialog::Accepted);
}

bool CVelmor8Dlg::event(QEvent* event) {
    const QEvent::Type type = event->type();
    const bool ours = type == DeviceChangeEvent() || type == WM_APP_TOGGLE_ADVANCED ||
                      type == WM_APP_OLD_FIRMWARE || type == WM_APP_REGLIST_CLOSED;
    if (!ours)
        return QDialog::event(event);
    // After shutdown the device is closed for good; nothing may open it again.
    if (m_closed)
        return true;
    if (type == DeviceChangeEvent() && m_upgrade->OnDeviceChange())
        return true;
    if (type == DeviceChangeEvent())
        m_controller->OnDeviceChange(link::kDeviceNodesChanged);
    else if (type == WM_APP_TOGGLE_ADVANCED)
        m_controller->OnToggleAdvanced();
    else if (type == WM_APP_OLD_FIRMWARE)
        AskOldFirmwareQuestion();
    else
        m_controller->OnRegisterListClosed();
    return true;
}

// A slider's tip says what it stands at now: a channel's attenuation in dB (what its volume
// register gives, muted or not), the automute threshold in dB, the automute time.
bool CVelmor8Dlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* slider = static_cast<QWidget*>(watched);
    const int id = slider->property(kControlIdProperty).toInt();
    QString now;
    if (const int channel = IndexOf(kVolumeSliderIds, id); channel >= 0)
        now = QString::fromStdString(VolumeLabel(m_state.RegisterImage[channel]));
    else if (id == IDC_THRESHOLD_SLIDER)
        now = ControlAs<QLabel>(IDC_AUTOMUTE_THRESHOLD_TEXT).text();
    else if (id == IDC_TIME_SLIDER)
        now = ControlAs<QLabel>(IDC_AUTOMUTE_TIME_TEXT).text();
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), slider->toolTip() + QStringLiteral("\nNow: ") + now,
                       slider);
    return true;
}

void CVelmor8Dlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_detectTimer.timerId() && !m_closed) {
        m_controller->OnTimer();
        return;
    }
    QDialog::timerEvent(event);
}

void CVelmor8Dlg::paintEvent(QPaintEvent*) {
    if (m_skin.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_skin);
}

void CVelmor8Dlg::closeEvent(QCloseEvent* event) {
    if (!m_closed)
        m_controller->Shutdown();
    event->accept();
}

void CVelmor8Dlg::RunInputSettings(int page) {
    CInputDlg dialog({m_state, *m_controller, m_streams}, page, this);
    dialog.exec();
}

void CVelmor8Dlg::OpenRegisterList() {
    if (!m_registerList)
        m_registerList = std::make_unique<CListRegDlg>(m_state, *m_controller, m_places, this);
    m_registerList->Open();
}

void CVelmor8Dlg::FocusRegisterList() {
    if (!m_registerList)
        return;
    m_registerList->raise();
    m_registerList->activateWindow();
    m_registerList->List().setFocus();
}

void CVelmor8Dlg::RepaintRegisterList() {
    if (m_registerList)
        m_registerList->Repaint();
}

// A help page that cannot be opened is not worth a message.
void CVelmor8Dlg::OpenHelpPage() {
    const DialogDocuments documents{m_documents, m_startDirectory};
    documents.Open(m_controller->AdvancedMode() ? kAdvancedHelpPage : kHelpPage);
}

void CVelmor8Dlg::RunAboutBox() {
    // Asked of the board now, as the downloader asks it: the version it runs after an upgrade.
    const std::string boardLine =
        m_controller->IsConnected()
            ? BoardFirmwareLine(firmware::ReadFirmwareVersion(m_controller->Device()))
            : kNoBoardLine;
    CAboutDlg dialog(this, boardLine);
    dialog.exec();
}

void CVelmor8Dlg::RunFirmwareUpgrade() {
    m_upgrade->Run();
}

void CVelmor8Dlg::RunApFilesDialog() {
    CApFilesDlg dialog({m_documents, m_startDirectory}, m_messages, this);
    dialog.exec();
}

void CVelmor8Dlg::AskOldFirmwareQuestion() {
    m_upgrade->AskOldFirmware();
}

}  // namespace velmor8::ui
