#include "ui/file_dialog_size.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

namespace velmor8::ui {
namespace {

// In the dialog font: a side bar, a name column for long firmware and track names, and the
// size, type and date columns whole.
constexpr int kWidth = 760;
constexpr int kHeight = 500;

}  // namespace

void SizeForItsColumns(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    const QWidget* owner = dialog.parentWidget();
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size();
    dialog.resize(std::min(kWidth, room.width()), std::min(kHeight, room.height()));

    // The size, type and date columns take what their texts need once a folder has been read
    // (the toolkit's own widths cut "plain text document" and the time), the name the rest.
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!files || !model)
        return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, files, [files] {
        QHeaderView& header = *files->header();
        for (int column = 1; column < header.count(); ++column)
            files->resizeColumnToContents(column);
    });
}

}  // namespace velmor8::ui
