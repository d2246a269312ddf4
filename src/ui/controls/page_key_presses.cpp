#include "ui/controls/page_key_presses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

PageKeyPresses::PageKeyPresses(QWidget& page) : QObject(&page), page_(page)
{
    // At the application, so that controls made after the page are seen too,
    // and a press taken by a box or a dialog as well.
    qApp->installEventFilter(this);
}

bool PageKeyPresses::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here: only key presses are looked at.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    if (const auto* widget = qobject_cast<const QWidget*>(watched)) {
        // The press passed up from the page to the window around it changes
        // nothing; one in another window, a box or a dialog, is not the page's.
        if (widget == &page_ || page_.isAncestorOf(widget))
            seen_.note(*static_cast<QKeyEvent*>(event));
        else if (widget->window() != page_.window())
            seen_.forget();
    }
    return QObject::eventFilter(watched, event);
}

bool PageKeyPresses::foreignEsc(const QKeyEvent& release)
{
    return release.key() == Qt::Key_Escape && !take(release);
}
