#include "ui/file_dialog_size.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace velmor8::ui {
namespace {

// In the dialog font: a side bar, a name column for long firmware and track names, and the
// size, type and date columns whole.
constexpr int kWidth = 860;
constexpr int kHeight = 500;

}  // namespace

void SizeForItsColumns(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    const QWidget* owner = dialog.parentWidget();
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size();
    dialog.resize(std::min(kWidth, room.width()), std::min(kHeight, room.height()));
}

}  // namespace velmor8::ui
