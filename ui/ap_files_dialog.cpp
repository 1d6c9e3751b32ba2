#include "ui/ap_files_dialog.h"

#include <QPainter>
#include <QPushButton>

#include "core/documents.h"
#include "ui/dialog_units.h"
#include "ui/pictures.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"

namespace velmor8::ui {
namespace {

constexpr int kBackgroundPicture = 264;
constexpr std::array<int, 7> kButtonTops{15, 29, 43, 57, 72, 86, 100};
// "DNR" is 1033, the six others follow in order.
constexpr int kFirstTestButtonId = 1033;
constexpr int kAnalyserChoiceWidth = 59;  // dialog units, up to 2 short of "Close" at 68

void Place(QWidget& widget, DialogRect rect) {
    const PixelRect r = ToPixels(rect);
    widget.setGeometry(r.x, r.y, r.width, r.height);
}

}  // namespace

std::optional<std::string_view> ShellFailureMessage(int shellCode) {
    switch (shellCode) {
        case platform::kShellFileNotFound:
            return "Specified file not found.";
        case platform::kShellPathNotFound:
            return "Specified path was not found.";
        case platform::kShellAccessDenied:
            return "The operating system denied access to the specified file.";
        case platform::kShellAssociationIncomplete:
            return "The filename association is either incomplete or invalid.";
        case platform::kShellNoAssociation:
            return "There is no known program on your computer that can open this file.\n"
                   "If you know you have Audio Precision installed, then try to open the files "
                   "manually from the Velmor8 directory.";
        default:
            return std::nullopt;
    }
}

CApFilesDlg::CApFilesDlg(const DialogDocuments& documents, core::UserMessages& messages,
                         QWidget* parent)
    : QDialog(parent),
      m_documents(documents),
      m_messages(messages),
      m_background(LoadPicture(kBackgroundPicture)) {
    setWindowTitle(QStringLiteral("Audio Precision Files"));
    const PixelSize size = WindowPixels(125, 145);
    setFixedSize(size.width, size.height);

    for (int test = 0; test < static_cast<int>(core::kApTestNames.size()); ++test) {
        const std::string_view name = core::kApTestNames[static_cast<std::size_t>(test)];
        auto* button = new QPushButton(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), this);
        button->setProperty(kControlIdProperty, kFirstTestButtonId + test);
        button->setAutoDefault(false);
        Place(*button, {7, kButtonTops[static_cast<std::size_t>(test)], 111, 14});
        connect(button, &QPushButton::clicked, this, [this, test] { OnTestButton(test); });
    }
    // The two choices reach to just short of "Close": the style's indicator is wider than
    // the one their captions were first measured against, and they would lose their last
    // letter in 55 units.
    m_ap2322 = new QRadioButton(QStringLiteral("AP-2322 Files"), this);
    m_ap2322->setProperty(kControlIdProperty, 1065);
    Place(*m_ap2322, {7, 118, kAnalyserChoiceWidth, 10});
    m_ap2722 = new QRadioButton(QStringLiteral("AP-2722 Files"), this);
    m_ap2722->setProperty(kControlIdProperty, 1064);
    Place(*m_ap2722, {7, 128, kAnalyserChoiceWidth, 10});
    m_ap2322->setChecked(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setProperty(kControlIdProperty, 1);
    close->setDefault(true);
    Place(*close, {68, 125, 50, 14});
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    ApplyTooltips(*this, TipWindow::ApFiles);
}

void CApFilesDlg::OnTestButton(int test) {
    const core::Analyser analyser =
        m_ap2322->isChecked() ? core::Analyser::Ap2322 : core::Analyser::Ap2722;
    OpenApFile(core::ApTestFile(test, analyser));
}

void CApFilesDlg::OpenApFile(std::string_view path) {
    if (const auto message = ShellFailureMessage(m_documents.Open(path)))
        m_messages.Inform(*message);
}

void CApFilesDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}

}  // namespace velmor8::ui
