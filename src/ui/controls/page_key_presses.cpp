#include "ui/controls/page_key_presses.h"

#include <QKeyEvent>
#include <QWidget>

PageKeyPresses::PageKeyPresses(QWidget& page) : QObject(&page)
{
    page.installEventFilter(this);
    for (QWidget* child : page.findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool PageKeyPresses::eventFilter(QObject* watched, QEvent* event)
{
    seen_.watch(*event);
    return QObject::eventFilter(watched, event);
}

bool PageKeyPresses::foreignEsc(const QKeyEvent& release)
{
    return release.key() == Qt::Key_Escape && !take(release);
}
