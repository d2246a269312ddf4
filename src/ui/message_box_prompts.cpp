#include "ui/message_box_prompts.h"

#include "ui/controls/text_fit.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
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

// A held key's repeats are no keystroke of their own: the Enter that showed
// the box, still held, answers nothing in it.
class RepeatsIgnored final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The box sizes itself to its text and buttons; a short message would cut
// the title to its first letter.
void widenForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int room = titleFitWidth(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
}

UserPrompts::Answer MessageBoxPrompts::showMessage(const QString& title, const QString& text, Icon icon,
                                                   Buttons buttons)
{
    RepeatsIgnored repeats;
    QMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons), QApplication::activeWindow());
    // The texts name files and carry what the ECU and the dictionary hold.
    box.setTextFormat(Qt::PlainText);
    widenForTitle(box);
    box.installEventFilter(&repeats);
    for (QWidget* control : box.findChildren<QWidget*>())
        control->installEventFilter(&repeats);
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

void MessageBoxPrompts::closeNotice()
{
    if (notice_)
        notice_->close();
}
