// The demo mode's "Emulated board" window: plug, unplug and power-cycle the board model, and
// watch what it does: what its bridge runs, the firmware version it reports and what its
// EEPROM holds, so that an upgrade can be followed to its power cycle; the sample rate its
// clock generator runs at, the byte rate of the stream it plays, the underruns, and a level
// meter per channel. With several boards on the bus it shows and works the one in the port
// chosen.
#pragma once

#include <QBasicTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>

#include "demo/demo_world.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace velmor8::ui {

class EmulatedBoardWindow final : public QWidget {
public:
    explicit EmulatedBoardWindow(demo::DemoWorld& world, QWidget* parent = nullptr);

    // Reads the board and the sink again; the window's timer does it five times a second.
    void Refresh();
    // Shows and works the board in this port from now on, as the user's choice of it does.
    void ShowPort(int port);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void PowerCycle();
    void ShowPlugState();
    void ShowBridge();
    void ShowStream();
    demo::DemoBoard ChosenBoard() const;

    demo::DemoWorld& m_world;
    int m_port = 0;
    QComboBox* m_portChoice = nullptr;  // only with more than one port
    QComboBox* m_boardChoice = nullptr;
    QPushButton* m_plug = nullptr;
    QPushButton* m_unplug = nullptr;
    QPushButton* m_powerCycle = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_bridge = nullptr;
    QLabel* m_identity = nullptr;
    QLabel* m_eeprom = nullptr;
    QLabel* m_firmwareVersion = nullptr;
    QLabel* m_powerCycleNote = nullptr;
    QLabel* m_sampleRate = nullptr;
    QLabel* m_byteRate = nullptr;
    QLabel* m_underruns = nullptr;
    std::array<QProgressBar*, 8> m_meters{};
    QBasicTimer m_timer;

    // For the byte rate: what the sink had played at the last refresh, and when.
    std::uint64_t m_lastBytes = 0;
    std::chrono::steady_clock::time_point m_lastRefresh;
};

}  // namespace velmor8::ui
