#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Where a window goes to sit centred over another of the given size, a
// caption's height higher; each coordinate at least 0. Only the sizes count:
// the other window's own position is not used.
QPoint CenteredFormPosition(const QSize& window, const QSize& other);
// Moves the window there.
void CenterFormOnForm(QWidget& window, const QWidget& other);
