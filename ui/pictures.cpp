#include "ui/pictures.h"

#include <QString>

// The resource list lives in a static library, so nothing would pull it into the program
// unless something names its registration: this does.
static void RegisterPictures() {
    Q_INIT_RESOURCE(velmor8_pictures);
}

namespace velmor8::ui {
namespace {

QString PicturePath(const QString& name) {
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
    return QStringLiteral(":/velmor8/pictures/%1.png").arg(name);
}

}  // namespace

QPixmap LoadPicture(int pictureId) {
    return QPixmap(PicturePath(QString::number(pictureId)));
}

QPixmap LoadItemPicture(int number) {
    return QPixmap(PicturePath(QStringLiteral("item%1").arg(number)));
}

QIcon ProgramIcon() {
    return QIcon(PicturePath(QStringLiteral("icon")));
}

}  // namespace velmor8::ui
