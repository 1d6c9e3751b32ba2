#include "ui/dialog_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace velmor8::ui {
namespace {

constexpr int kDialogFontPixels = 11;
const char* const kFallbackFamily = "DejaVu Sans Condensed";
const char* const kFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                  "/usr/share/wine/fonts/tahomabd.ttf"};

QString LoadDialogFamily() {
    QString family;
    for (const char* file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
            family = families.front();
    }
    return family.isEmpty() ? QString::fromLatin1(kFallbackFamily) : family;
}

}  // namespace

QFont DialogFont() {
    static const QString family = LoadDialogFamily();
    QFont font(family);
    font.setPixelSize(kDialogFontPixels);
    return font;
}

}  // namespace velmor8::ui
