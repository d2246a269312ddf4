#include "ui/controls/popup_esc_guard.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool isEsc(const QEvent& event) { return static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape; }

} // namespace

PopupEscGuard::PopupEscGuard(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

PopupEscGuard::~PopupEscGuard() { qApp->removeEventFilter(this); }

bool PopupEscGuard::eventFilter(QObject* watched, QEvent* event)
{
    // A list may close at the shortcut check that comes before the press.
    const bool press = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (press && isEsc(*event)) {
        if (QApplication::activePopupWidget())
            releaseClosesAPopup_ = true;
        else if (watched == QApplication::focusWidget()) // a new press, not one passed up to a parent
            releaseClosesAPopup_ = false;
    } else if (event->type() == QEvent::KeyRelease && isEsc(*event) && releaseClosesAPopup_
               && !QApplication::activePopupWidget()) {
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            releaseClosesAPopup_ = false;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
