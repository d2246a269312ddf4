/*
 * Pairs a key's release with the press seen before it, keeping one key code in which 0 means that
 * no press is waiting.
 */
#include "ui/controls/seen_press.h"

#include "ui/controls/design_keys.h"

#include <QKeyEvent>

void SeenPress::note(const QKeyEvent& press)
{
    if (!press.isAutoRepeat() && !isModifierKey(press.key()))
        key_ = press.key();
}

bool SeenPress::take(const QKeyEvent& release)
{
    if (release.isAutoRepeat() || key_ == 0 || release.key() != key_)
        return false;
    // Cleared at once, so a second release without a new press is refused.
    key_ = 0;
    return true;
}

void SeenPress::watch(const QEvent& event)
{
    if (event.type() == QEvent::KeyPress)
        note(static_cast<const QKeyEvent&>(event));
    else if (event.type() == QEvent::FocusOut)
        forget();
}
