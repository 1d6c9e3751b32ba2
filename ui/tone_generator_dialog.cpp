#include "ui/tone_generator_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolTip>
#include <vector>

#include "core/main_window_ids.h"
#include "stream/tone_channel_picker.h"
#include "ui/dialog_layouts.h"
#include "ui/main_window.h"
#include "ui/main_window_template.h"
#include "ui/pictures.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"
#include "ui/window_placement.h"

namespace velmor8::ui {
namespace {

using enum ControlKind;

// The controls sit on the background's "Tone" panel between the speakers; "Close" in the
// corner below them.
constexpr std::array kToneControls{
    ControlTemplate{kNoControlId, StaticText, "Frequency (Hz)", {98, 92, 52, 8}},
    ControlTemplate{IDC_TONE_FREQUENCY, EditBox, "", {150, 90, 46, 12}},
    ControlTemplate{IDC_TONE_SET, DefaultPushButton, "Set", {202, 89, 50, 14}},
    ControlTemplate{IDC_TONE_CHANNEL, StaticText, "", {98, 108, 150, 8}},
    ControlTemplate{IDC_TONE_CLOSE, PushButton, "Close", {302, 188, 46, 14}},
};
constexpr WindowTemplate kToneTemplate{"Tone Generator", kToneGeneratorWidthUnits,
                                       kToneGeneratorHeightUnits, kToneControls};

struct ListTemplate {
    int id;
    DialogRect rect;
    // Owned here: a list held in a member would point at entries that lived only while the
    // table was being built.
    std::vector<const char*> entries;
};

// In tab order after the frequency box; unsorted, in the order the generator numbers them.
const std::array kToneLists{
    ListTemplate{IDC_TONE_BIT_WIDTH, {98, 122, 50, 12}, {"24bit", "20bit", "16bit"}},
    ListTemplate{IDC_TONE_ALIGNMENT, {154, 122, 50, 12}, {"I2S", "LJ", "RJ"}},
    ListTemplate{IDC_TONE_RATE,
                 {210, 122, 56, 12},
                 {"192kHz", "176.4kHz", "96kHz", "88.2kHz", "48kHz", "44.1kHz"}},
};

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect SpeakerRect(int order) {
    const stream::ToneSpeaker& s = stream::kToneSpeakers[static_cast<std::size_t>(order)];
    return {QPoint(s.left, s.top), QPoint(s.right - 1, s.bottom - 1)};
}

}  // namespace

CToneGenDlg::CToneGenDlg(const ToneDialogContext& context)
    : QDialog(&context.mainWindow),
      m_mainWindow(context.mainWindow),
      m_generator(stream::ToneGeneratorContext{context.streams, context.control,
                                               context.mainWindow.Controller().Protocol(),
                                               context.time, context.messages, *this}) {
    setWindowTitle(QString::fromUtf8(kToneTemplate.caption));
    const PixelSize size = WindowPixels(kToneTemplate.width, kToneTemplate.height);
    setFixedSize(size.width, size.height);
    setModal(false);

    m_background = LoadPicture(IDD_TONE_GENERATOR);
    for (std::size_t order = 0; order < m_speakerOff.size(); ++order) {
        m_speakerOff[order] = LoadPicture(kToneChannelOff[order]);
        m_speakerOnImage[order] = LoadPicture(kToneChannelOn[order]);
    }
    // The template's pictures are the on images.
    m_speakerOn.fill(true);

    m_controls = BuildControls(*this, kToneTemplate);
    AddLists();
    ApplyTooltips(*this, TipWindow::ToneGenerator);
    // The tab order of the template: the lists follow the frequency row.
    setTabOrder(m_controls.at(IDC_TONE_SET), m_controls.at(IDC_TONE_BIT_WIDTH));
    setTabOrder(m_controls.at(IDC_TONE_RATE), m_controls.at(IDC_TONE_CLOSE));

    connect(
        static_cast<QPushButton*>(m_controls.at(IDC_TONE_SET)), &QPushButton::clicked, this,
        [this] {
            m_generator.Set(
                static_cast<QLineEdit*>(m_controls.at(IDC_TONE_FREQUENCY))->text().toStdString());
        });
    connect(static_cast<QPushButton*>(m_controls.at(IDC_TONE_CLOSE)), &QPushButton::clicked, this,
            [this] { CloseGenerator(); });
}

CToneGenDlg::~CToneGenDlg() = default;

void CToneGenDlg::AddLists() {
    for (const ListTemplate& list : kToneLists) {
        auto* box = new QComboBox(this);
        for (const char* entry : list.entries)
            box->addItem(QString::fromLatin1(entry));
        box->setProperty(kControlIdProperty, list.id);
        const PixelRect r = ToPixels(list.rect);
        box->setGeometry(r.x, r.y, r.width, r.height);
        m_controls.emplace(list.id, box);
    }
    setTabOrder(m_controls.at(IDC_TONE_BIT_WIDTH), m_controls.at(IDC_TONE_ALIGNMENT));
    setTabOrder(m_controls.at(IDC_TONE_ALIGNMENT), m_controls.at(IDC_TONE_RATE));

    // Every choice the user makes counts, the entry already chosen too: choosing the rate
    // that plays builds the table afresh, as a change would.
    const auto onChoice = [this](int id, void (stream::ToneGenerator::*select)(int)) {
        connect(static_cast<QComboBox*>(m_controls.at(id)), &QComboBox::activated, this,
                [this, select](int index) { (m_generator.*select)(index); });
    };
    onChoice(IDC_TONE_BIT_WIDTH, &stream::ToneGenerator::SelectWordBits);
    onChoice(IDC_TONE_ALIGNMENT, &stream::ToneGenerator::SelectAlignment);
    onChoice(IDC_TONE_RATE, &stream::ToneGenerator::SelectRate);
}

void CToneGenDlg::Start() {
    m_generator.Open();
    const auto select = [this](int id, int index) {
        auto* box = static_cast<QComboBox*>(m_controls.at(id));
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    };
    select(IDC_TONE_BIT_WIDTH, m_generator.WordBitsIndex());
    select(IDC_TONE_ALIGNMENT, m_generator.AlignmentIndex());
    select(IDC_TONE_RATE, m_generator.RateIndex());
}

void CToneGenDlg::CloseGenerator() {
    StopAndRelease();
    hide();
}

void CToneGenDlg::StopAndRelease() {
    if (m_closed)
        return;
    m_closed = true;
    m_generator.Close();
    deleteLater();
}

QWidget* CToneGenDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CToneGenDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_background.isNull())
        painter.drawPixmap(rect(), m_background);
    for (int order = 0; order < static_cast<int>(m_speakerOn.size()); ++order) {
        const auto at = static_cast<std::size_t>(order);
        painter.drawPixmap(SpeakerRect(order),
                           m_speakerOn[at] ? m_speakerOnImage[at] : m_speakerOff[at]);
    }
}

// The speakers are painted: each one's tip names its channel.
bool CToneGenDlg::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const stream::ToneSpeaker& speaker : stream::kToneSpeakers) {
            if (speaker.Holds(help->pos().x(), help->pos().y())) {
                QToolTip::showText(help->globalPos(),
                                   QString::fromUtf8(speaker.label).trimmed() + QLatin1Char('\n') +
                                       TipFor(TipWindow::ToneGenerator, "speaker"),
                                   this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QDialog::event(event);
}

void CToneGenDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_generator.Click(at.x(), at.y());
}

void CToneGenDlg::closeEvent(QCloseEvent* event) {
    StopAndRelease();
    event->accept();
}

void CToneGenDlg::ShowFrequencyText(std::string_view text) {
    static_cast<QLineEdit*>(m_controls.at(IDC_TONE_FREQUENCY))->setText(ToQString(text));
}

void CToneGenDlg::ShowChannelLabel(std::string_view text) {
    static_cast<QLabel*>(m_controls.at(IDC_TONE_CHANNEL))->setText(ToQString(text));
}

void CToneGenDlg::ShowSpeaker(int order, bool on) {
    m_speakerOn[static_cast<std::size_t>(order)] = on;
    update(SpeakerRect(order));
}

void CToneGenDlg::RefreshAll() {
    m_mainWindow.Controller().RefreshAll();
}

void CToneGenDlg::EnableFirmwareButton() {
    m_mainWindow.SetEnabled(core::IDC_FIRMWARE, true);
}

void ToneGeneratorWindow::Open() {
    m_dialog = new CToneGenDlg(m_context);
    m_dialog->Start();
    CVelmor8Dlg& main = m_context.mainWindow;
    CToneGenDlg& dialog = *m_dialog;
    main.Places().Place(dialog, kToneGeneratorPlace, [&] { return PlaceBeside(main, dialog); });
    m_dialog->show();
}

void ToneGeneratorWindow::Focus() {
    if (CToneGenDlg* dialog = Dialog()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void ToneGeneratorWindow::Close() {
    if (CToneGenDlg* dialog = Dialog())
        dialog->CloseGenerator();
}

CToneGenDlg* ToneGeneratorWindow::Dialog() const {
    return m_dialog && !m_dialog->Closed() ? m_dialog.data() : nullptr;
}

}  // namespace velmor8::ui
