#pragma once

// A held key after its press: each repeat a release and a press marked as
// auto-repeated, as the keyboard sends them.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void repeatEnter(QWidget& target, int repeats)
{
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(&target, &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(&target, &press);
    }
}
