#pragma once

#include <QPixmap>

// The main window's own pictures.
// State pictures 0..4 animate a connection attempt, 5 is offline, 6 every
// other state.
QPixmap connectionStatePicture(int index);
QPixmap homeButtonPicture();
QPixmap stopButtonPicture();
