#pragma once

#include <QColor>
#include <QPixmap>

// A filled arrow head pointing right or left, for toggle buttons that show
// an open and a closed state.
QPixmap arrowPicture(bool pointsRight, const QColor& colour = QColor(40, 80, 160), int size = 24);
