#include "ui/qt_user_messages.h"

#include <QMessageBox>

namespace velmor8::ui {
namespace {

const char* const kMessageTitle = "Velmor8";

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtUserMessages::Inform(std::string_view text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageTitle), ToQString(text),
                    QMessageBox::Ok, m_owner);
    box.exec();
}

bool QtUserMessages::Confirm(std::string_view text) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageTitle), ToQString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, m_owner);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace velmor8::ui
