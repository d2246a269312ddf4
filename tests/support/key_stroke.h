#pragma once

// One whole keystroke on a control, as the keyboard sends it: its press, then
// its release, both to the control. The program acts on a key's release only
// where its press went.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void keyStroke(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&target, &release);
}
