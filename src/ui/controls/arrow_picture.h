#pragma once

#include <QPixmap>

// A filled arrow head pointing right or left, for toggle buttons that show
// an open and a closed state.
QPixmap arrowPicture(bool pointsRight);
