#include "ui/playlist_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>

#include "core/main_window_ids.h"
#include "ui/file_dialog_size.h"
#include "ui/pictures.h"
#include "ui/tooltips.h"
#include "ui/window_events.h"
#include "ui/window_placement.h"

namespace velmor8::ui {
namespace {

constexpr int kBackgroundPicture = 290;
constexpr int kFirstButtonPicture = 291;
constexpr int kPlayingPicture = 298;
constexpr int kPausedPicture = 299;
constexpr int kWidth = 528;
constexpr int kHeight = 244;
constexpr int kColumnWidth = 470;
// The status line and the box sit on the skin's light panel, so their text is dark.
const QColor kStatusText{20, 24, 32};

void SetControlId(QWidget& widget, int id) {
    widget.setProperty("controlId", id);
}

QString FromNativeName(std::string_view text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// The feeder's report that the track of a stream has played to its end.
struct TrackEndedEvent final : QEvent {
    explicit TrackEndedEvent(int endedStream) : QEvent(WM_APP_TRACK_ENDED), stream(endedStream) {}
    const int stream;
};

bool IsUserAction(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}

// While it lives, every press, click, key and wheel turn that the program's windows are
// delivered at the loop level it was made at is dropped. Releases and moves go through: a
// widget that saw its press before the wait must see the end of it. A modal box that an event
// opens meanwhile runs a loop of its own, whose input is the user's answer and goes through.
class QueuedInputDropper final : public QObject {
public:
    QueuedInputDropper() : m_loopLevel(QThread::currentThread()->loopLevel()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QueuedInputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return QThread::currentThread()->loopLevel() == m_loopLevel && IsUserAction(event->type());
    }

private:
    const int m_loopLevel;
};

}  // namespace

std::optional<PlaylistButton> PlaylistButtonAt(QPoint point) {
    if (point.y() < kPlaylistButtonTop || point.y() > kPlaylistButtonBottom)
        return std::nullopt;
    for (const PlaylistButtonPlace& place : kPlaylistButtons) {
        if (point.x() >= place.left && point.x() <= place.right)
            return place.button;
    }
    return std::nullopt;
}

std::vector<std::string> ChooseAudioFilesWithDialog(QWidget& parent) {
    QFileDialog dialog(&parent, QStringLiteral("Add Audio Files to the Playlist"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    SizeForItsColumns(dialog);
    dialog.setNameFilter(QStringLiteral("Audio Files (*.wav *.cda *.mp3)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& file : dialog.selectedFiles())
            paths.push_back(QFile::encodeName(file).toStdString());
    }
    return paths;
}

CPlaylistDlg::CPlaylistDlg(const PlaylistDialogContext& context, std::function<void()> onClosed)
    : QDialog(&context.mainWindow), m_context(context), m_onClosed(std::move(onClosed)) {
    setWindowTitle(QStringLiteral("Playlist"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(kWidth, kHeight);

    m_background = LoadPicture(kBackgroundPicture);
    for (int k = 0; k < static_cast<int>(kPlaylistButtons.size()); ++k)
        m_buttonPictures.push_back(LoadPicture(kFirstButtonPicture + k));
    m_playingPicture = LoadPicture(kPlayingPicture);
    m_pausedPicture = LoadPicture(kPausedPicture);

    m_list = new QTreeWidget(this);
    SetControlId(*m_list, kPlaylistList);
    m_list->setGeometry(14, 26, 500, 138);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Audio File")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    m_list->header()->setSectionsClickable(false);
    m_list->setColumnWidth(0, kColumnWidth);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { Run([this] { m_playlist->PlaySelected(); }); });
    // A double-click below the last row hits no item, and still asks to play.
    m_list->viewport()->installEventFilter(this);

    m_status = new QLabel(this);
    SetControlId(*m_status, kPlaylistStatus);
    m_status->setGeometry(16, 170, 260, 20);
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, kStatusText);
    m_status->setPalette(statusPalette);

    m_forceTwoChannel = new QCheckBox(QStringLiteral("Force 2 Channel"), this);
    SetControlId(*m_forceTwoChannel, kPlaylistForceTwoChannel);
    m_forceTwoChannel->setGeometry(290, 170, 130, 20);
    m_forceTwoChannel->setPalette(statusPalette);
    m_forceTwoChannel->setChecked(m_context.forceTwoChannel.IsSet());
    connect(m_forceTwoChannel, &QCheckBox::toggled, this,
            [this](bool on) { m_playlist->SetForceTwoChannel(on); });

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    SetControlId(*close, kPlaylistClose);
    close->setGeometry(436, 168, 78, 24);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { CloseByUser(); });

    ApplyTooltips(*this, TipWindow::Playlist);

    // The feeder thread posts the track's end; the window moves on on its own thread.
    m_playlist = std::make_unique<stream::Playlist>(stream::PlaylistContext{
        m_context.state, m_context.control, m_context.protocol, m_context.time, m_context.messages,
        *this, m_context.forceTwoChannel,
        [this](int stream) { QCoreApplication::postEvent(this, new TrackEndedEvent(stream)); }});
}

CPlaylistDlg::~CPlaylistDlg() {
    // The stream must end while the list it reports to still exists.
    m_playlist.reset();
}

QWidget* CPlaylistDlg::Control(int id) const {
    for (QWidget* child : findChildren<QWidget*>()) {
        const QVariant childId = child->property("controlId");
        if (childId.isValid() && childId.toInt() == id)
            return child;
    }
    return nullptr;
}

// The picture buttons are painted on the skin: each one's tip comes by its name.
const char* PlaylistButtonName(PlaylistButton button) {
    switch (button) {
        case PlaylistButton::Previous:
            return "previous";
        case PlaylistButton::Play:
            return "play";
        case PlaylistButton::Pause:
            return "pause";
        case PlaylistButton::Stop:
            return "stop";
        case PlaylistButton::Next:
            return "next";
        case PlaylistButton::Add:
            return "add";
        case PlaylistButton::Remove:
            return "remove";
    }
    return "";
}

bool CPlaylistDlg::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<PlaylistButton> button = PlaylistButtonAt(help->pos()))
            QToolTip::showText(help->globalPos(),
                               TipFor(TipWindow::Playlist, PlaylistButtonName(*button)), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == WM_APP_TRACK_ENDED) {
        const int stream = static_cast<TrackEndedEvent*>(event)->stream;
        if (m_droppingInput) {
            m_trackEndedMeanwhile = stream;
        } else if (!m_closed) {
            Run([this, stream] { m_playlist->TrackEnded(stream); });
        }
        return true;
    }
    if (event->type() == QEvent::DeferredDelete && m_droppingInput) {
        m_deleteWhenDropped = true;
        return true;
    }
    return QDialog::event(event);
}

bool CPlaylistDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (m_list->itemAt(click->pos()) == nullptr) {
            m_list->clearSelection();
            Run([this] { m_playlist->PlaySelected(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPlaylistDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(rect(), m_background);
    for (std::size_t k = 0; k < kPlaylistButtons.size(); ++k) {
        const PlaylistButtonPlace& place = kPlaylistButtons[k];
        const QPixmap* picture = &m_buttonPictures[k];
        if (place.button == PlaylistButton::Play && m_showPlaying)
            picture = &m_playingPicture;
        if (place.button == PlaylistButton::Pause && m_showPaused)
            picture = &m_pausedPicture;
        painter.drawPixmap(QPoint(place.left, kPlaylistButtonTop), *picture);
    }
}

void CPlaylistDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<PlaylistButton> button = PlaylistButtonAt(event->pos()))
            Run([this, button] { Press(*button); });
    }
    QDialog::mousePressEvent(event);
}

// A stream stop or clock change holds this thread for a second or two. What the user clicked
// or typed meanwhile was meant for what the window showed before, and replayed now it would
// act on the next track ("Remove" removing it): it is delivered and dropped before the window
// takes input again.
void CPlaylistDlg::Run(const std::function<void()>& action) {
    const int before = m_playlist->HoldingSequences();
    action();
    if (m_playlist->HoldingSequences() != before)
        DropQueuedInput();
}

void CPlaylistDlg::DropQueuedInput() {
    m_droppingInput = true;
    {
        const QueuedInputDropper dropper;
        QCoreApplication::processEvents();
    }
    m_droppingInput = false;
    // Closed meanwhile: the window goes once the handler that dropped the input has returned.
    if (std::exchange(m_deleteWhenDropped, false)) {
        deleteLater();
    } else if (const std::optional<int> stream = std::exchange(m_trackEndedMeanwhile, {});
               stream && !m_closed) {
        QCoreApplication::postEvent(this, new TrackEndedEvent(*stream));
    }
}

void CPlaylistDlg::Press(PlaylistButton button) {
    switch (button) {
        case PlaylistButton::Previous:
            m_playlist->Previous();
            break;
        case PlaylistButton::Play:
            m_playlist->PlayCurrentTrack();
            break;
        case PlaylistButton::Pause:
            m_playlist->TogglePause();
            break;
        case PlaylistButton::Stop:
            m_playlist->StopStream();
            break;
        case PlaylistButton::Next:
            m_playlist->Next();
            break;
        case PlaylistButton::Add:
            m_playlist->AddFiles();
            break;
        case PlaylistButton::Remove:
            m_playlist->RemoveSelected();
            break;
    }
}

void CPlaylistDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    CloseByUser();
}

void CPlaylistDlg::CloseByUser() {
    ClosePlaylist();
    if (m_onClosed)
        m_onClosed();
}

void CPlaylistDlg::ClosePlaylist() {
    if (m_closed)
        return;
    m_closed = true;
    m_playlist->Close();
    hide();
    m_context.mainView.SetEnabled(core::IDC_FIRMWARE, true);
}

void CPlaylistDlg::SetStatus(std::string_view text) {
    m_status->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The user-interface thread may be about to wait for the stream; show the line first.
    m_status->repaint();
}

void CPlaylistDlg::ShowPlaying(bool playing) {
    m_showPlaying = playing;
    update();
}

void CPlaylistDlg::ShowPaused(bool paused) {
    m_showPaused = paused;
    update();
}

void CPlaylistDlg::AppendRow(std::string_view text) {
    new QTreeWidgetItem(m_list, QStringList{FromNativeName(text)});
}

void CPlaylistDlg::SetRowText(int row, std::string_view text) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setText(0, FromNativeName(text));
}

void CPlaylistDlg::DeleteLastRow() {
    delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
}

std::optional<int> CPlaylistDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return m_list->indexOfTopLevelItem(selected.front());
}

void CPlaylistDlg::SelectRow(int row) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
    m_list->setFocus();
}

void CPlaylistDlg::BringToTop() {
    raise();
    activateWindow();
}

std::vector<std::string> CPlaylistDlg::ChooseAudioFiles() {
    return m_context.chooseFiles(*this);
}

PlaylistDialogOwner::~PlaylistDialogOwner() {
    Close();
}

void PlaylistDialogOwner::Open() {
    m_context.state.PlaylistOpen.Set(true);
    m_dialog = std::make_unique<CPlaylistDlg>(m_context, [this] {
        // The window is inside its own handler now; it goes once that has returned.
        m_dialog.release()->deleteLater();
    });
    CPlaylistDlg& dialog = *m_dialog;
    const auto beside = [&] { return PlaceBeside(m_context.mainWindow, dialog); };
    if (m_context.places)
        m_context.places->Place(dialog, kPlaylistPlace, beside);
    else
        dialog.move(beside());
    dialog.show();
}

void PlaylistDialogOwner::Focus() {
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
    }
}

void PlaylistDialogOwner::Close() {
    if (!m_dialog)
        return;
    m_dialog->ClosePlaylist();
    // A window dropping input is inside one of its own handlers; it goes once that is done.
    if (m_dialog->DroppingInput()) {
        m_dialog.release()->deleteLater();
    } else {
        m_dialog.reset();
    }
}

}  // namespace velmor8::ui
