#include "ui/about_dialog.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "core/version.h"
#include "ui/dialog_units.h"
#include "ui/pictures.h"
#include "ui/template_widgets.h"
#include "ui/tooltips.h"
#include "ui/window_events.h"

namespace velmor8::ui {
namespace {

constexpr int kLogoPicture = 301;

void Place(QWidget& widget, DialogRect rect) {
    const PixelRect r = ToPixels(rect);
    widget.setGeometry(r.x, r.y, r.width, r.height);
}

QLabel* NewText(QWidget& parent, const char* text, DialogRect rect) {
    auto* label = new QLabel(QString::fromUtf8(text), &parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Place(*label, rect);
    return label;
}

}  // namespace

std::string BoardFirmwareLine(const std::string& version) {
    return "Board firmware " + version;
}

// The box is one line taller than the template's 86 units, for the board's firmware line
// under the legal notice; "Close" moves down with it.
CAboutDlg::CAboutDlg(QWidget* parent, const std::string& boardLine) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Velmor8 GUI"));
    const PixelSize size = WindowPixels(186, 96);
    setFixedSize(size.width, size.height);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setProperty(kControlIdProperty, 1);
    close->setDefault(true);
    Place(*close, {67, 75, 50, 14});
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The three lines are centred across the whole box: on the narrower places of the
    // layout this font's letters would cut them off at both ends.
    NewText(*this, "Velmor8 demonstration application", {0, 34, 186, 8});
    NewText(*this, core::kProgramVersion, {0, 42, 186, 8});
    NewText(*this, "\xC2\xA9 Velmor8 board makers. All rights reserved.", {0, 50, 186, 8});
    m_boardLine = NewText(*this, boardLine.c_str(), {0, 60, 186, 8});
    m_logo = new QLabel(this);
    m_logo->setPixmap(LoadPicture(kLogoPicture));
    m_logo->setScaledContents(true);
    Place(*m_logo, {63, 7, 59, 21});
    ApplyTooltips(*this, TipWindow::About);
}

// The picture passes its clicks on to the box, so a click on it arrives here too.
void CAboutDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint onScreen = mapToGlobal(event->position().toPoint());
    const QRect logo(m_logo->mapToGlobal(QPoint(0, 0)), m_logo->size());
    if (logo.contains(onScreen) && parentWidget())
        QCoreApplication::postEvent(parentWidget(), new QEvent(WM_APP_TOGGLE_ADVANCED));
    QDialog::mouseDoubleClickEvent(event);
}

}  // namespace velmor8::ui
