#include "ui/register_list_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "ui/dialog_units.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"
#include "ui/window_events.h"
#include "ui/window_placement.h"

namespace velmor8::ui {

namespace {

constexpr int kRowHeight = 16;
const QColor kHeaderBackground{236, 233, 216};
const QColor kRed{255, 0, 0};

void Place(QWidget& widget, DialogRect rect) {
    const PixelRect r = ToPixels(rect);
    widget.setGeometry(r.x, r.y, r.width, r.height);
}

}  // namespace

// Paints every row itself; the texts the list holds are never shown.
class RegisterRowPainter final : public QStyledItemDelegate {
public:
    explicit RegisterRowPainter(CListRegDlg& dialog)
        : QStyledItemDelegate(&dialog), m_dialog(dialog) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const QRect area = option.rect;
        painter->save();
        painter->fillRect(area, row == 0 ? kHeaderBackground : QColor(Qt::white));
        painter->setFont(option.font);
        const auto text = [&](int x, const QString& s, const QColor& colour) {
            painter->setPen(colour);
            painter->drawText(QRect(area.left() + x, area.top(), area.width(), area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
        };
        if (row == 0) {
            text(core::kAddressColumnX, QStringLiteral("Address"), Qt::black);
            text(core::kDecimalColumnX, QStringLiteral("Dec value"), Qt::black);
            text(core::kHexColumnX, QStringLiteral("Hex value"), Qt::black);
            text(core::kBinaryColumnX, QStringLiteral("Bin value"), Qt::black);
        } else {
            const core::RegisterRow& r = m_dialog.ShownRow(row);
            if (r.hasText) {
                const QColor value = r.valueRed ? kRed : QColor(Qt::black);
                text(core::kAddressColumnX, QString::fromStdString(r.address), Qt::black);
                text(core::kDecimalColumnX, QString::fromStdString(r.decimal), value);
                text(core::kHexColumnX, QString::fromStdString(r.hex), value);
                for (int k = 0; k < 8; ++k) {
                    const auto i = static_cast<std::size_t>(k);
                    text(core::kBinaryColumnX + core::kBitStep * k, QString(QChar(r.bits[i])),
                         r.bitRed[i] ? kRed : QColor(Qt::black));
                }
            }
        }
        painter->restore();
    }

private:
    CListRegDlg& m_dialog;
};

CListRegDlg::CListRegDlg(const core::ControlState& state, const control::Controller& controller,
                         WindowPlaceBook& places, QWidget* parent)
    : QDialog(parent), m_state(state), m_controller(controller), m_places(places) {
    setWindowTitle(QStringLiteral("List of all registers"));
    setFixedSize(kRegisterListSize.width, kRegisterListSize.height);

    m_list = new QListWidget(this);
    m_list->setProperty(kControlIdProperty, 1110);
    Place(*m_list, {7, 7, 172, 215});
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new RegisterRowPainter(*this));
    for (int row = 0; row < core::kRegisterListRows; ++row)
        m_list->addItem(QString::number(row));

    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setProperty(kControlIdProperty, 1109);
    refresh->setDefault(true);
    Place(*refresh, {33, 233, 50, 14});
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setProperty(kControlIdProperty, 1);
    close->setAutoDefault(false);
    Place(*close, {102, 233, 50, 14});
    ApplyTooltips(*this, TipWindow::RegisterList);
    connect(refresh, &QPushButton::clicked, this, &CListRegDlg::Repaint);
    connect(close, &QPushButton::clicked, this, &CListRegDlg::Close);
}

void CListRegDlg::Open() {
    m_rows.Reset(m_state.RegisterImage);
    m_refreshPending = true;
    if (!isVisible() && parentWidget())
        m_places.Place(*this, kRegisterListPlace,
                       [this] { return PlaceBeside(*parentWidget(), *this); });
    show();
    raise();
}

void CListRegDlg::Repaint() {
    m_refreshPending = true;
    update();
    m_list->viewport()->update();
}

const core::RegisterRow& CListRegDlg::ShownRow(int row) {
    if (m_refreshPending) {
        m_refreshPending = false;
        const bool connected = m_controller.IsConnected();
        for (int r = 1; r < core::kRegisterListRows; ++r)
            m_shownRows[static_cast<std::size_t>(r)] = m_rows.Row(r, m_state, connected);
    }
    return m_shownRows.at(static_cast<std::size_t>(row));
}

void CListRegDlg::Close() {
    // The main window has forgotten the list before it goes, so no repaint reaches a closed
    // window and the next click opens it afresh.
    if (parentWidget()) {
        QEvent closed(WM_APP_REGLIST_CLOSED);
        QCoreApplication::sendEvent(parentWidget(), &closed);
    }
    hide();
}

void CListRegDlg::closeEvent(QCloseEvent* event) {
    Close();
    event->accept();
}

}  // namespace velmor8::ui
