#include "ui/emulated_board_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "demo/bridge_description.h"
#include "ui/tooltips.h"

namespace velmor8::ui {
namespace {

constexpr int kRefreshMs = 200;
// The meters show the last refresh's peak from -60 dBFS to full scale.
constexpr int kMeterFloorDb = -60;
constexpr demo::DemoBoard kPluggableBoards[] = {
    demo::DemoBoard::VmdA, demo::DemoBoard::VmdB, demo::DemoBoard::Detecting,
    demo::DemoBoard::OldFirmware, demo::DemoBoard::Blank};
// The note that only a power cycle boots what the EEPROM holds, in the colour of a warning.
const QColor kNoteColour{176, 64, 0};

int MeterValue(std::uint32_t peak) {
    if (peak == 0)
        return 0;
    const double db = 20.0 * std::log10(static_cast<double>(peak) / 2147483648.0);
    return std::clamp(static_cast<int>(std::lround(db)) - kMeterFloorDb, 0, -kMeterFloorDb);
}

QString Grouped(std::int64_t value) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(value));
}

}  // namespace

EmulatedBoardWindow::EmulatedBoardWindow(demo::DemoWorld& world, QWidget* parent)
    : QWidget(parent, Qt::Window), m_world(world), m_lastRefresh(std::chrono::steady_clock::now()) {
    setWindowTitle(QStringLiteral("Emulated board"));

    m_boardChoice = new QComboBox;
    for (demo::DemoBoard board : kPluggableBoards)
        m_boardChoice->addItem(QString::fromStdString(demo::DemoBoardName(board)),
                               static_cast<int>(board));
    m_plug = new QPushButton(QStringLiteral("Plug in"));
    m_unplug = new QPushButton(QStringLiteral("Unplug"));
    m_powerCycle = new QPushButton(QStringLiteral("Power cycle"));
    connect(m_plug, &QPushButton::clicked, this, [this] {
        m_world.Plug(ChosenBoard(), m_port);
        Refresh();
    });
    connect(m_unplug, &QPushButton::clicked, this, [this] {
        m_world.Unplug(m_port);
        Refresh();
    });
    connect(m_powerCycle, &QPushButton::clicked, this, [this] { PowerCycle(); });
    m_boardChoice->setObjectName(QStringLiteral("board"));
    m_plug->setObjectName(QStringLiteral("plug"));
    m_unplug->setObjectName(QStringLiteral("unplug"));
    m_powerCycle->setObjectName(QStringLiteral("power-cycle"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_plug);
    buttons->addWidget(m_unplug);
    buttons->addWidget(m_powerCycle);

    m_state = new QLabel;
    m_bridge = new QLabel;
    m_identity = new QLabel;
    m_eeprom = new QLabel;
    m_firmwareVersion = new QLabel;
    m_powerCycleNote = new QLabel;
    QPalette notePalette = m_powerCycleNote->palette();
    notePalette.setColor(QPalette::WindowText, kNoteColour);
    m_powerCycleNote->setPalette(notePalette);
    m_powerCycleNote->setWordWrap(true);
    QFont noteFont = m_powerCycleNote->font();
    noteFont.setBold(true);
    m_powerCycleNote->setFont(noteFont);
    m_sampleRate = new QLabel;
    m_byteRate = new QLabel;
    m_underruns = new QLabel;
    auto* facts = new QFormLayout;
    if (m_world.Ports() > 1) {
        m_portChoice = new QComboBox;
        for (int port = 0; port < m_world.Ports(); ++port)
            m_portChoice->addItem(QString::fromStdString(m_world.PortName(port)));
        connect(m_portChoice, &QComboBox::currentIndexChanged, this, [this](int port) {
            m_port = port;
            Refresh();
        });
        facts->addRow(QStringLiteral("Port:"), m_portChoice);
    }
    facts->addRow(QStringLiteral("Board:"), m_boardChoice);
    facts->addRow(QStringLiteral("State:"), m_state);
    facts->addRow(QStringLiteral("Bridge:"), m_bridge);
    facts->addRow(QStringLiteral("Firmware version:"), m_firmwareVersion);
    facts->addRow(QStringLiteral("USB identity:"), m_identity);
    facts->addRow(QStringLiteral("EEPROM:"), m_eeprom);
    facts->addRow(QStringLiteral("Sample rate:"), m_sampleRate);
    facts->addRow(QStringLiteral("Stream:"), m_byteRate);
    facts->addRow(QStringLiteral("Underruns:"), m_underruns);

    auto* levels = new QGroupBox(QStringLiteral("Levels (dBFS, -60 to 0)"));
    auto* meters = new QGridLayout(levels);
    for (int k = 0; k < 8; ++k) {
        auto* meter = new QProgressBar;
        meter->setOrientation(Qt::Vertical);
        meter->setRange(0, -kMeterFloorDb);
        meter->setTextVisible(false);
        meter->setMinimumHeight(90);
        m_meters[static_cast<std::size_t>(k)] = meter;
        meters->addWidget(meter, 0, k, Qt::AlignHCenter);
        auto* number = new QLabel(QString::number(k + 1));
        number->setAlignment(Qt::AlignHCenter);
        meters->addWidget(number, 1, k);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(facts);
    layout->addWidget(m_powerCycleNote);
    layout->addLayout(buttons);
    layout->addWidget(levels);
    ApplyTooltips(*this, TipWindow::EmulatedBoard);

    Refresh();
    m_timer.start(kRefreshMs, this);
}

// Off, and on again once the program has seen the board go: as with a real cable, the two
// changes reach the main window one after the other, not as one that changed nothing.
void EmulatedBoardWindow::PowerCycle() {
    const std::optional<demo::DemoBoard> board = m_world.PluggedBoard(m_port);
    if (!board)
        return;
    const int port = m_port;
    m_world.Unplug(port);
    Refresh();
    QTimer::singleShot(0, this, [this, board, port] {
        m_world.Plug(*board, port);
        Refresh();
    });
}

demo::DemoBoard EmulatedBoardWindow::ChosenBoard() const {
    return static_cast<demo::DemoBoard>(m_boardChoice->currentData().toInt());
}

void EmulatedBoardWindow::ShowPort(int port) {
    if (m_portChoice)
        m_portChoice->setCurrentIndex(port);
}

void EmulatedBoardWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        Refresh();
    else
        QWidget::timerEvent(event);
}

void EmulatedBoardWindow::Refresh() {
    ShowPlugState();
    ShowBridge();
    ShowStream();
}

void EmulatedBoardWindow::ShowPlugState() {
    const std::optional<demo::DemoBoard> plugged = m_world.PluggedBoard(m_port);
    if (plugged) {
        m_boardChoice->setCurrentIndex(m_boardChoice->findData(static_cast<int>(*plugged)));
        m_state->setText(QStringLiteral("Plugged in"));
    } else {
        m_state->setText(QStringLiteral("Unplugged"));
    }
    m_boardChoice->setEnabled(!plugged);
    m_plug->setEnabled(!plugged);
    m_unplug->setEnabled(plugged.has_value());
    m_powerCycle->setEnabled(plugged.has_value());
    const sim::BoardFirmware* firmware = m_world.Firmware(m_port);
    const int rate = firmware ? firmware->ClockRate() : 0;
    m_sampleRate->setText(rate > 0 ? QStringLiteral("%1 Hz").arg(Grouped(rate))
                                   : QStringLiteral("clock stopped"));
}

// The note and the button it names stand out together while only a power cycle boots what
// the EEPROM holds: the downloader's "need power cycle" leads here.
void EmulatedBoardWindow::ShowBridge() {
    const sim::Fx2Bridge* bridge = m_world.PluggedBridge(m_port);
    const demo::BridgeDescription description =
        bridge ? demo::DescribeBridge(*bridge) : demo::BridgeDescription{"-", "-", "-", ""};
    m_bridge->setText(QString::fromStdString(description.runs));
    m_identity->setText(QString::fromStdString(description.identity));
    m_eeprom->setText(QString::fromStdString(description.eeprom));
    m_firmwareVersion->setText(QString::fromStdString(description.firmwareVersion));
    m_powerCycleNote->setText(QString::fromStdString(description.powerCycleNote));
    m_powerCycleNote->setVisible(!description.powerCycleNote.empty());
    QFont buttonFont = m_powerCycle->font();
    buttonFont.setBold(!description.powerCycleNote.empty());
    m_powerCycle->setFont(buttonFont);
}

void EmulatedBoardWindow::ShowStream() {
    const sim::DrainCounts counts = m_world.Sink().Counts();
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastRefresh).count();
    // A power cycle starts the count again from zero.
    const std::uint64_t played =
        counts.bytesConsumed >= m_lastBytes ? counts.bytesConsumed - m_lastBytes : 0;
    const auto byteRate =
        seconds > 0 ? static_cast<std::int64_t>(static_cast<double>(played) / seconds) : 0;
    m_lastBytes = counts.bytesConsumed;
    m_lastRefresh = now;
    m_byteRate->setText(QStringLiteral("%1 bytes/s").arg(Grouped(byteRate)));
    m_underruns->setText(Grouped(static_cast<std::int64_t>(counts.underruns)));

    const sim::PeakLevels peaks = m_world.Sink().Heard().TakePeakLevels();
    for (std::size_t k = 0; k < m_meters.size(); ++k)
        m_meters[k]->setValue(MeterValue(peaks[k]));
}

}  // namespace velmor8::ui
