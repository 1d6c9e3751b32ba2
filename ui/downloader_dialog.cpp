#include "ui/downloader_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMetaObject>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "firmware/firmware_facts.h"
#include "link/usb_identities.h"
#include "ui/tooltips.h"

namespace velmor8::ui {
namespace {

using firmware::RowState;

struct Column {
    const char* heading;
    Qt::Alignment alignment;
    int width;
};
constexpr Column kColumns[] = {
    {"Device Name", Qt::AlignLeft, 100}, {"VID", Qt::AlignHCenter, 40},
    {"PID", Qt::AlignHCenter, 40},       {"Status", Qt::AlignLeft, 150},
    {"Version", Qt::AlignLeft, 70},      {"Progress", Qt::AlignLeft, 102}};
constexpr int kStatusColumn = 3;
constexpr int kProgressColumn = 5;
constexpr int kTextIndent = 5;
const QColor kGreyedText{192, 192, 192};

QColor BarColour(RowState state, int bar) {
    switch (state) {
        case RowState::Finished:
            return QColor(0, 255, 0);
        case RowState::EepromNotFound:
        case RowState::VerificationFailed:
            return QColor(255, 0, 0);
        default:
            // Red at the first bar fading to green at the last.
            return QColor((12750 - 255 * bar) / 50, 255 * bar / 50, 0);
    }
}

// Every cell is drawn here: white text cells, and the progress cell's frame and bars.
class RowPainter final : public QStyledItemDelegate {
public:
    explicit RowPainter(const firmware::Downloader& downloader, QObject* parent)
        : QStyledItemDelegate(parent), m_downloader(downloader) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int rowIndex = index.row();
        if (rowIndex < 0 || rowIndex >= m_downloader.Count())
            return;
        const firmware::DeviceRow& row = m_downloader.Rows()[rowIndex];
        const QRect cell = option.rect;
        painter->save();
        if (index.column() == kProgressColumn) {
            PaintProgress(*painter, cell, row);
        } else {
            painter->fillRect(cell, Qt::white);
            painter->setPen(m_downloader.RowGreyed(rowIndex) ? kGreyedText : QColor(Qt::black));
            const QRect room = TextRoom(cell);
            painter->drawText(room, Qt::AlignVCenter | Qt::AlignLeft,
                              option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                            room.width()));
        }
        painter->restore();
    }

    // A text cut short in its cell shows whole in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || index.column() == kProgressColumn)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data().toString();
        if (option.fontMetrics.horizontalAdvance(text) <= TextRoom(option.rect).width()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), text, view, option.rect);
        return true;
    }

private:
    static QRect TextRoom(const QRect& cell) { return cell.adjusted(kTextIndent, 0, 0, 0); }

    static void PaintProgress(QPainter& painter, const QRect& cell,
                              const firmware::DeviceRow& row) {
        const QRect frame(cell.left(), cell.top(), std::min(cell.width(), 102), cell.height());
        painter.fillRect(frame, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        const bool done = row.state != RowState::Idle && row.state != RowState::Programming;
        const int bars = done ? firmware::kProgressBars : row.progress;
        for (int bar = 0; bar < bars; ++bar) {
            const int x = cell.left() + 2 * bar + 1;
            painter.fillRect(QRect(x, cell.top() + 2, 1, cell.height() - 4),
                             BarColour(row.state, bar));
        }
    }

    const firmware::Downloader& m_downloader;
};

// The status column's width: as the table gives it, or wider, so that the longest of the
// class and result texts shows whole.
int StatusColumnWidth(const QFontMetrics& metrics) {
    using firmware::DeviceClass;
    int widest = kColumns[kStatusColumn].width;
    for (const char* text :
         {firmware::StatusText(DeviceClass::Blank),
          firmware::StatusText(DeviceClass::NeedPowerCycle),
          firmware::StatusText(DeviceClass::RunningBoard),
          firmware::StatusText(DeviceClass::OldBoard),
          firmware::StatusText(DeviceClass::OtherProduct), firmware::kEepromNotFoundText,
          firmware::kVerificationFailedText, firmware::kFinishedText}) {
        widest =
            std::max(widest, kTextIndent + metrics.horizontalAdvance(QString::fromLatin1(text)) +
                                 kTextIndent);
    }
    return widest;
}

// "Writes velmor8-demo.iic: Velmor8 board firmware 1.1 demo (0908/7215), 3912 bytes".
QString FileLineText(const std::filesystem::path& path, const firmware::FirmwareFile& file) {
    const firmware::FirmwareFacts facts = firmware::ReadFirmwareFacts(file.bytes);
    const link::UsbIdentity& id = facts.bootsAs;
    QString kind;
    if (id == link::UsbIdentity{link::kBoardVendorId, link::kCurrentFirmwareProductId})
        kind = QStringLiteral("Velmor8 board firmware");
    else if (id == link::UsbIdentity{link::kBoardVendorId, link::kOldFirmwareProductId})
        kind = QStringLiteral("old Velmor8 board firmware");
    else
        kind = QStringLiteral("firmware of another product");
    const QString version = facts.version ? QString::fromStdString(*facts.version)
                                          : QStringLiteral("of a version it does not state");
    const QString name = path.empty() ? QStringLiteral("the file")
                                      : QString::fromStdString(path.filename().string());
    return QStringLiteral("Writes %1: %2 %3 (%4/%5), %6 bytes")
        .arg(name, kind, version, QString::fromStdString(firmware::UsbIdText(id.vendorId)),
             QString::fromStdString(firmware::UsbIdText(id.productId)))
        .arg(file.bytes.size());
}

}  // namespace

void CDownloaderDlg::Reports::Send(const firmware::DownloadReport& report) {
    QMetaObject::invokeMethod(
        &m_dialog, [this, report] { m_dialog.OnReport(report); }, Qt::BlockingQueuedConnection);
}

void CDownloaderDlg::Reports::Post(const firmware::DownloadReport& report) {
    QMetaObject::invokeMethod(
        &m_dialog, [this, report] { m_dialog.OnReport(report); }, Qt::QueuedConnection);
}

CDownloaderDlg::CDownloaderDlg(link::UsbBackend& usb, firmware::FirmwareFile file, QWidget* parent,
                               const std::filesystem::path& path, std::string onlyBridge)
    // The downloader takes a copy of the file, at most 16 KB; the file line reads this one.
    : QDialog(parent), m_downloader(usb, file, m_reports) {
    m_downloader.KeepOnly(std::move(onlyBridge));
    setWindowTitle(QStringLiteral("Downloader"));
    m_fileLine = new QLabel(FileLineText(path, file), this);
    m_fileLine->setToolTip(QString::fromStdString(path.string()));
    m_nextStep = new QLabel(this);
    m_nextStep->setWordWrap(true);
    m_nextStep->hide();
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("devices"));
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList headings;
    for (const Column& column : kColumns)
        headings << QString::fromLatin1(column.heading);
    m_list->setHeaderLabels(headings);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        m_list->setColumnWidth(i, kColumns[i].width);
        m_list->headerItem()->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
    }
    m_list->setItemDelegate(new RowPainter(m_downloader, m_list));
    // The status column takes whatever width the list has beyond the other columns, and at
    // the least it has room for every status text of the downloader's own.
    m_list->setColumnWidth(kStatusColumn, StatusColumnWidth(m_list->fontMetrics()));
    m_list->header()->setSectionResizeMode(kStatusColumn, QHeaderView::Stretch);
    int columns = 0;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        columns += m_list->columnWidth(i);
    m_list->setMinimumWidth(columns + 2 * m_list->frameWidth());

    m_overwrite = new QCheckBox(QStringLiteral("Overwrite other products"), this);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_overwrite->setObjectName(QStringLiteral("overwrite"));
    m_start->setObjectName(QStringLiteral("start"));
    m_close->setObjectName(QStringLiteral("close"));
    ApplyTooltips(*this, TipWindow::Downloader);
    for (QPushButton* button : {m_start, m_close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_overwrite);
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileLine);
    layout->addWidget(m_list);
    layout->addWidget(m_nextStep);
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(m_overwrite, &QCheckBox::toggled, this, [this](bool checked) {
        m_downloader.SetOverwrite(checked);
        m_list->viewport()->update();
    });

    m_downloader.FillList();
    ShowRows();
}

CDownloaderDlg::~CDownloaderDlg() = default;

void CDownloaderDlg::SetPowerCycleAdvice(std::string advice) {
    m_powerCycleAdvice = std::move(advice);
    ShowNextStep();
}

void CDownloaderDlg::OnDeviceChange() {
    m_downloader.OnDeviceChange();
    ShowRows();
}

void CDownloaderDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClose();
}

void CDownloaderDlg::OnStart() {
    if (!m_downloader.Start())
        return;
    m_start->setEnabled(false);
    m_overwrite->setEnabled(false);
    ShowRows();
}

// The programming thread uses this window's device and arrays until its run ends, so a
// "Close" during a run only asks it to stop after the device under way.
void CDownloaderDlg::OnClose() {
    if (m_downloader.Busy()) {
        m_closeWhenEnded = true;
        m_close->setEnabled(false);
        m_downloader.RequestStop();
        return;
    }
    QDialog::done(QDialog::Accepted);
}

void CDownloaderDlg::OnReport(const firmware::DownloadReport& report) {
    m_downloader.OnReport(report);
    if (report.kind == firmware::ReportKind::RunEnded) {
        m_start->setEnabled(true);
        m_overwrite->setEnabled(true);
        ShowRows();
        if (m_closeWhenEnded)
            QDialog::done(QDialog::Accepted);
        return;
    }
    ShowRows();
}

void CDownloaderDlg::ShowRows() {
    const int count = m_downloader.Count();
    while (m_list->topLevelItemCount() > count)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    while (m_list->topLevelItemCount() < count)
        m_list->addTopLevelItem(new QTreeWidgetItem);
    for (int i = 0; i < count; ++i) {
        const firmware::DeviceRow& row = m_downloader.Rows()[i];
        QTreeWidgetItem& item = *m_list->topLevelItem(i);
        const std::string* texts[] = {&row.name, &row.vendorId, &row.productId, &row.status,
                                      &row.version};
        for (int column = 0; column < 5; ++column)
            item.setText(column, QString::fromStdString(*texts[column]));
    }
    m_list->viewport()->update();
    ShowNextStep();
}

// Once a run has programmed a bridge: the power cycle it waits for, and after it (the list is
// made afresh then) that the board runs its new firmware.
bool CDownloaderDlg::AwaitsPowerCycle() const {
    const auto rows = std::span(m_downloader.Rows()).first(m_downloader.Count());
    return std::ranges::any_of(
        rows, [](const firmware::DeviceRow& row) { return row.state == RowState::Finished; });
}

void CDownloaderDlg::ShowNextStep() {
    const bool waiting = AwaitsPowerCycle();
    m_programmed = m_programmed || waiting;
    const auto rows = std::span(m_downloader.Rows()).first(m_downloader.Count());
    const bool restarted =
        m_programmed && !waiting && std::ranges::any_of(rows, [](const firmware::DeviceRow& row) {
            return row.status == firmware::StatusText(firmware::DeviceClass::RunningBoard);
        });
    if (waiting)
        m_nextStep->setText(QString::fromStdString(m_powerCycleAdvice));
    else if (restarted)
        m_nextStep->setText(QString::fromLatin1(kRestartedAdvice));
    m_nextStep->setVisible(waiting || restarted);
}

}  // namespace velmor8::ui
