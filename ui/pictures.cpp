#include "ui/pictures.h"

#include <QDirIterator>
#include <QString>

// The resource list lives in a static library, so nothing would pull it into the program
// unless something names its registration: this does.
static void RegisterPictures() {
    Q_INIT_RESOURCE(velmor8_pictures);
}

namespace velmor8::ui {
namespace {

QString PictureFolder() {
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
    return QStringLiteral(":/velmor8/pictures");
}

QString PicturePath(const QString& name) {
    return QStringLiteral("%1/%2.png").arg(PictureFolder(), name);
}

}  // namespace

QPixmap LoadPicture(int pictureId) {
    return QPixmap(PicturePath(QString::number(pictureId)));
}

QPixmap LoadItemPicture(int number) {
    return QPixmap(PicturePath(QStringLiteral("item%1").arg(number)));
}

QIcon ProgramIcon() {
    // Every size the artwork generator painted, so the desktop never scales one up.
    QIcon icon;
    QDirIterator sizes(PictureFolder() + QStringLiteral("/icons"), {QStringLiteral("*.png")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

}  // namespace velmor8::ui
