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
    InformCaptioned(text, kMessageTitle, core::MessageIcon::Warning);
}

bool QtUserMessages::Confirm(std::string_view text) {
    return ConfirmCaptioned(text, kMessageTitle);
}

void QtUserMessages::InformCaptioned(std::string_view text, std::string_view caption,
                                     core::MessageIcon icon) {
    const QMessageBox::Icon shown = icon == core::MessageIcon::Error      ? QMessageBox::Critical
                                    : icon == core::MessageIcon::Question ? QMessageBox::Question
                                                                          : QMessageBox::Warning;
    QMessageBox box(shown, ToQString(caption), ToQString(text), QMessageBox::Ok, m_owner);
    box.exec();
}

bool QtUserMessages::ConfirmCaptioned(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, m_owner);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace velmor8::ui
