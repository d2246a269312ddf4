/*
 * Filters the key events of a page and its present controls, so that releasing Esc runs the stored
 * action and goes no further.
 */
#include "ui/controls/esc_key_preview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

EscKeyPreview::EscKeyPreview(QWidget& page, std::function<void()> onEsc) : QObject(&page), onEsc_(std::move(onEsc))
{
    page.installEventFilter(this);
    // findChildren searches recursively, so nested controls are covered too.
    for (QWidget* child : page.findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool EscKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        onEsc_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
