#include "ui/input_dialog.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "ui/dialog_units.h"
#include "ui/pictures.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"

namespace velmor8::ui {
namespace {

// The client area: the widest page is 460 pixels; the height leaves room under the buttons.
constexpr int kClientHeight = 378;
constexpr int kColumnWidth = 150;
constexpr int kPictureSize = 32;
constexpr int kRowHeight = 33;
constexpr int kPictureRole = Qt::UserRole;
constexpr int kFrame = 1;  // the line around each list, in logical pixels
// The selected item of a list without the focus: the window's button face, darkened until it
// reads at 3:1 against the white of the other items (the face itself gives 1.22:1), and
// still dark text on it at 6:1.
const QColor kUnfocusedSelection{142, 140, 130};

// The items' pictures, loaded once per dialog in picture-number order.
std::array<QPixmap, core::kPictureCount> LoadItemPictures() {
    std::array<QPixmap, core::kPictureCount> pictures;
    for (int k = 0; k < core::kPictureCount; ++k) {
        pictures[static_cast<std::size_t>(k)] = LoadItemPicture(k);
    }
    return pictures;
}

// A dotted frame just inside the label, in the colour of the label's text, which is chosen
// to stand out on the label's fill: seen on the highlight and on the plain background
// alike, where the style's focus frame, drawn in the highlight colour, vanishes on it.
void DrawFocusRect(QPainter& painter, const QRect& label, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen dots(colour, 1, Qt::DotLine);
    painter.setPen(dots);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(label.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Draws each item: its picture, tinted with the selection colour while selected in the
// focused list, and its label on the colour of its state.
class ItemPainter final : public QStyledItemDelegate {
public:
    ItemPainter(QTreeWidget& list, const std::array<QPixmap, core::kPictureCount>& pictures)
        : QStyledItemDelegate(&list), m_list(list), m_pictures(pictures) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kColumnWidth, kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool focusedList = m_list.hasFocus();
        const QPalette& palette = option.palette;
        const QRect pictureRect(option.rect.left() + 1,
                                option.rect.top() + (option.rect.height() - kPictureSize) / 2,
                                kPictureSize, kPictureSize);
        const QRect labelRect(pictureRect.right() + 3, option.rect.top(),
                              option.rect.right() - pictureRect.right() - 2, option.rect.height());

        painter->save();
        painter->fillRect(QRect(option.rect.topLeft(), labelRect.bottomLeft()),
                          palette.color(QPalette::Base));
        const int number = index.data(kPictureRole).toInt();
        QPixmap picture = m_pictures.at(static_cast<std::size_t>(number));
        if (selected && focusedList) {
            QPainter tint(&picture);
            tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            QColor highlight = palette.color(QPalette::Highlight);
            highlight.setAlpha(110);
            tint.fillRect(picture.rect(), highlight);
        }
        painter->drawPixmap(pictureRect, picture);

        QColor fill = palette.color(QPalette::Base);
        QColor text = palette.color(QPalette::ButtonText);
        if (selected && focusedList) {
            fill = palette.color(QPalette::Highlight);
            text = palette.color(QPalette::HighlightedText);
        } else if (selected) {
            fill = kUnfocusedSelection;
        }
        painter->fillRect(labelRect, fill);
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(labelRect.adjusted(3, 1, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (focusedList && (option.state & QStyle::State_HasFocus) != 0)
            DrawFocusRect(*painter, labelRect, text);
        painter->restore();
    }

private:
    QTreeWidget& m_list;
    const std::array<QPixmap, core::kPictureCount>& m_pictures;
};

QTreeWidget* NewList(QWidget& parent) {
    auto* list = new QTreeWidget(&parent);
    list->setColumnCount(1);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setIconSize(QSize(kPictureSize, kPictureSize));
    // The dialog draws the frame around it (paintEvent): a list's own frame line lies under
    // its items' area at fractional scale factors (1.5) and goes missing on the right and at
    // the bottom.
    list->setFrameShape(QFrame::NoFrame);
    list->hide();
    return list;
}

}  // namespace

CInputDlg::CInputDlg(const InputDialogContext& context, int page, QWidget* parent)
    : QDialog(parent),
      m_state(context.state),
      m_controller(context.controller),
      m_streams(context.streams),
      m_page(page),
      m_restorePoint(page, context.state.RegisterImage) {
    setWindowTitle(QStringLiteral("Input Settings"));
    // A caption bar without the system menu and its close box: the page ends with OK or
    // Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty(kControlIdProperty, 1);
    ok->setDefault(true);
    const PixelRect okRect = ToPixels({7, 210, 50, 14});
    ok->setGeometry(okRect.x, okRect.y, okRect.width, okRect.height);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setProperty(kControlIdProperty, 2);
    cancel->setAutoDefault(false);
    const PixelRect cancelRect = ToPixels({61, 210, 50, 14});
    cancel->setGeometry(cancelRect.x, cancelRect.y, cancelRect.width, cancelRect.height);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CInputDlg::reject);

    static const std::array<QPixmap, core::kPictureCount> pictures = LoadItemPictures();
    for (int k = 0; k < core::kListCount; ++k) {
        QTreeWidget* list = NewList(*this);
        list->setItemDelegate(new ItemPainter(*list, pictures));
        list->setProperty(kControlIdProperty, core::kFirstListId + k);
        m_lists[static_cast<std::size_t>(k)] = list;
    }
    FillPage();
    ApplyTooltips(*this, TipWindow::InputSettings);
}

QTreeWidget& CInputDlg::List(int listId) const {
    return *m_lists.at(static_cast<std::size_t>(listId - core::kFirstListId));
}

void CInputDlg::FillPage() {
    const core::PageConditions conditions{m_state.ChipType, m_controller.AdvancedMode(),
                                          m_streams.SerialFormatLocked()};
    for (const core::ShownList& shown : core::ShownLists(m_page, conditions)) {
        const core::PageList& list = *shown.list;
        QTreeWidget& widget = List(list.listId);
        const core::ListRect place = core::ListPlace(shown.placeOf);
        // The frame takes the outermost pixel of the list's place.
        widget.setGeometry(QRect(place.x, place.y, place.width, place.height)
                               .adjusted(kFrame, kFrame, -kFrame, -kFrame));
        widget.setHeaderLabels({QString::fromUtf8(list.title)});
        widget.setToolTip(FieldTip(list.field));
        widget.setColumnWidth(0, kColumnWidth);
        widget.show();
        if (shown.itemsLocked) {
            widget.setEnabled(false);
            continue;
        }
        for (const core::ListItem& item : list.items) {
            auto* row = new QTreeWidgetItem(&widget, {QString::fromUtf8(item.text)});
            row->setData(0, kPictureRole, item.picture);
        }
        if (const std::optional<int> selected = core::ItemForValue(list, m_state.RegisterImage)) {
            const QSignalBlocker quiet(widget);
            widget.setCurrentItem(widget.topLevelItem(*selected));
        }
        connect(&widget, &QTreeWidget::itemSelectionChanged, this,
                [this, &list, &widget] { OnSelectionChanged(list, widget); });
    }
    setFixedSize(core::PageWidth(m_page, conditions), kClientHeight);
}

void CInputDlg::OnSelectionChanged(const core::PageList& list, QTreeWidget& widget) {
    const QList<QTreeWidgetItem*> selected = widget.selectedItems();
    if (selected.isEmpty())
        return;
    const int item = widget.indexOfTopLevelItem(selected.front());
    const core::NoteFlags flags{m_controller.SuppressSpdifNote(),
                                m_controller.SuppressSerialNote()};
    if (const auto note = core::JumperNoteFor(m_page, list, item, m_state.RegisterImage, flags)) {
        if (const std::optional<bool> dontShow = m_streams.ShowJumperNote(*note)) {
            if (*note == core::kSpdifInputNote)
                m_controller.SetSuppressSpdifNote(*dontShow);
            else
                m_controller.SetSuppressSerialNote(*dontShow);
        }
    }
    core::WriteItem(list, item, m_state.RegisterImage);
}

void CInputDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Dark);
    for (const QTreeWidget* list : m_lists) {
        if (!list->isVisibleTo(this))
            continue;
        const QRect r = list->geometry().adjusted(-kFrame, -kFrame, kFrame, kFrame);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), kFrame), line);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), kFrame), line);
        painter.fillRect(QRect(r.left(), r.top(), kFrame, r.height()), line);
        painter.fillRect(QRect(r.right(), r.top(), kFrame, r.height()), line);
    }
}

void CInputDlg::reject() {
    m_restorePoint.Restore(m_state.RegisterImage);
    QDialog::reject();
}

}  // namespace velmor8::ui
