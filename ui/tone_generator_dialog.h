// CToneGenDlg, the tone generator's window: its background and eight speaker pictures, the
// frequency box, the three lists and "Close", over the ToneGenerator of stream/, which does
// everything else. ToneGeneratorWindow opens, focuses and closes the one dialog for the main
// window.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <map>
#include <memory>

#include "stream/tone_generator.h"
#include "ui/dialog_units.h"

namespace velmor8::ui {

class CVelmor8Dlg;

inline constexpr int IDD_TONE_GENERATOR = 266;
inline constexpr int IDC_TONE_FREQUENCY = 1069;
inline constexpr int IDC_TONE_SET = 1071;
inline constexpr int IDC_TONE_CHANNEL = 1072;
inline constexpr int IDC_TONE_BIT_WIDTH = 1073;
inline constexpr int IDC_TONE_ALIGNMENT = 1076;
inline constexpr int IDC_TONE_RATE = 1085;
inline constexpr int IDC_TONE_CLOSE = 1095;
// 352 x 206 dialog units are the 528 x 335 pixels of the background.
inline constexpr int kToneGeneratorWidthUnits = 352;
inline constexpr int kToneGeneratorHeightUnits = 206;
inline constexpr PixelSize kToneGeneratorSize =
    WindowPixels(kToneGeneratorWidthUnits, kToneGeneratorHeightUnits);

// Everything the dialog works with; the application makes one of each.
struct ToneDialogContext {
    stream::StreamState& streams;
    core::ControlState& control;
    core::TimeSource& time;
    core::UserMessages& messages;
    CVelmor8Dlg& mainWindow;
};

class CToneGenDlg final : public QDialog, private stream::ToneGeneratorView {
public:
    // A modeless window owned by the main window; nothing streams yet.
    explicit CToneGenDlg(const ToneDialogContext& context);
    ~CToneGenDlg() override;

    // The dialog's initialisation: sets the lists and starts the tone.
    void Start();
    // "Close": stops the tone, waits for the stream's end and destroys the window.
    void CloseGenerator();
    bool Closed() const { return m_closed; }

    // The control with this id, or nullptr.
    QWidget* Control(int id) const;
    bool SpeakerOn(int order) const { return m_speakerOn[static_cast<std::size_t>(order)]; }
    const stream::ToneGenerator& Generator() const { return m_generator; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape, the cancel command: as "Close".
    void reject() override { CloseGenerator(); }

private:
    // stream::ToneGeneratorView
    void ShowFrequencyText(std::string_view text) override;
    void ShowChannelLabel(std::string_view text) override;
    void ShowSpeaker(int order, bool on) override;
    void RefreshAll() override;
    void EnableFirmwareButton() override;

    void AddLists();
    // Stops the tone once and lets the window go.
    void StopAndRelease();

    CVelmor8Dlg& m_mainWindow;
    std::map<int, QWidget*> m_controls;
    QPixmap m_background;
    std::array<QPixmap, 8> m_speakerOff;
    std::array<QPixmap, 8> m_speakerOnImage;
    std::array<bool, 8> m_speakerOn{};
    bool m_closed = false;
    stream::ToneGenerator m_generator;
};

// The tone generator as the main window's buttons and the board search see it.
class ToneGeneratorWindow {
public:
    explicit ToneGeneratorWindow(const ToneDialogContext& context) : m_context(context) {}

    // Creates the dialog, which starts the tone, and shows it.
    void Open();
    void Focus();
    // As the dialog's "Close"; the stream has ended on return.
    void Close();
    // The open dialog, or nullptr.
    CToneGenDlg* Dialog() const;

private:
    ToneDialogContext m_context;
    QPointer<CToneGenDlg> m_dialog;
};

}  // namespace velmor8::ui
