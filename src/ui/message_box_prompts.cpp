#include "ui/message_box_prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon toQtIcon(UserPrompts::Icon icon)
{
    switch (icon) {
    case UserPrompts::Icon::Information: return QMessageBox::Information;
    case UserPrompts::Icon::Warning: return QMessageBox::Warning;
    case UserPrompts::Icon::Critical: return QMessageBox::Critical;
    case UserPrompts::Icon::Question: return QMessageBox::Question;
    case UserPrompts::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQtButtons(UserPrompts::Buttons buttons)
{
    switch (buttons) {
    case UserPrompts::Buttons::Ok: return QMessageBox::Ok;
    case UserPrompts::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case UserPrompts::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case UserPrompts::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}
}

UserPrompts::Answer MessageBoxPrompts::showMessage(const QString& title, const QString& text, Icon icon,
                                                   Buttons buttons)
{
    QMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons), QApplication::activeWindow());
    // The texts name files and carry what the ECU and the dictionary hold.
    box.setTextFormat(Qt::PlainText);
    // The user is answering, so the pointer must not stay an hourglass.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = box.exec();
    QApplication::restoreOverrideCursor();
    switch (result) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}

void MessageBoxPrompts::showNotice(const QString& title, const QString& text)
{
    if (!notice_) {
        notice_ = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, QApplication::activeWindow());
        notice_->setAttribute(Qt::WA_DeleteOnClose);
        notice_->setTextFormat(Qt::PlainText);
        notice_->setWindowModality(Qt::NonModal);
    }
    notice_->setWindowTitle(title);
    notice_->setText(text);
    notice_->show();
    notice_->raise();
}
