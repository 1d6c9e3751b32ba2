#include "ui/jumper_note_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "core/documents.h"
#include "ui/dialog_units.h"
#include "ui/pictures.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"

namespace velmor8::ui {
namespace {

constexpr int kSerialJumpersPicture = 305;
constexpr int kSpdifJumpersPicture = 306;
constexpr int kJumperLocationPicture = 303;

void Place(QWidget& widget, DialogRect rect) {
    const PixelRect r = ToPixels(rect);
    widget.setGeometry(r.x, r.y, r.width, r.height);
}

QLabel* NewText(QWidget& parent, const char* text, DialogRect rect) {
    auto* label = new QLabel(QString::fromUtf8(text), &parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(*label, rect);
    return label;
}

QLabel* NewPicture(QWidget& parent, int pictureId, DialogRect rect) {
    auto* label = new QLabel(&parent);
    label->setPixmap(LoadPicture(pictureId));
    label->setScaledContents(true);
    Place(*label, rect);
    return label;
}

}  // namespace

CSPDIFNote::CSPDIFNote(core::NoteMode mode, const DialogDocuments& documents, QWidget* parent)
    : QDialog(parent), NoteMode(mode), m_documents(documents) {
    setWindowTitle(QStringLiteral("Please make sure jumper settings are correct"));
    const PixelSize size = WindowPixels(315, 151);
    setFixedSize(size.width, size.height);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty(kControlIdProperty, 1);
    ok->setDefault(true);
    Place(*ok, {181, 130, 50, 14});
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setProperty(kControlIdProperty, 9);
    help->setAutoDefault(false);
    Place(*help, {246, 130, 50, 14});
    m_dontShowBox = new QCheckBox(QStringLiteral("Don't show this dialog next time."), this);
    Place(*m_dontShowBox, {7, 134, 136, 10});
    m_dontShowBox->setProperty(kControlIdProperty, 1003);
    m_dontShowBox->setChecked(m_bDontShow);
    ApplyTooltips(*this, TipWindow::JumperNote);

    NewText(*this,
            "Please make sure jumper settings on Velmor board is like this:", {7, 7, 157, 18});
    // Exactly one of the two settings is shown, the one for the input being chosen.
    if (mode == core::kSpdifInputNote)
        NewPicture(*this, kSpdifJumpersPicture, {7, 25, 155, 100})->setObjectName("spdif");
    else
        NewPicture(*this, kSerialJumpersPicture, {7, 26, 155, 100})->setObjectName("serial");
    NewText(*this, "Jumper location on Velmor board:", {170, 7, 131, 18});
    NewPicture(*this, kJumperLocationPicture, {170, 25, 138, 80})->setObjectName("location");

    connect(ok, &QPushButton::clicked, this, &CSPDIFNote::CloseCopyingTheBox);
    // The note stays open; a help page that cannot be opened is not worth a message.
    connect(help, &QPushButton::clicked, this, [this] { m_documents.Open(core::kJumperHelpPage); });
}

std::optional<bool> CSPDIFNote::Run() {
    exec();
    return m_answer;
}

void CSPDIFNote::CloseCopyingTheBox() {
    m_bDontShow = m_dontShowBox->isChecked();
    m_answer = m_bDontShow;
    done(QDialog::Accepted);
}

// The close box counts as "OK", not as Escape.
void CSPDIFNote::closeEvent(QCloseEvent* event) {
    CloseCopyingTheBox();
    event->accept();
}

void CSPDIFNote::reject() {
    m_answer.reset();
    QDialog::reject();
}

}  // namespace velmor8::ui
