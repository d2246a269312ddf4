#pragma once

#include <QPixmap>

// The main window's own pictures (Qt resources drawn at build time).
// State pictures 0..4 animate a connection attempt, 5 is offline, 6 every
// other state.
QPixmap connectionStatePicture(int index);
QPixmap homeButtonPicture();
QPixmap stopButtonPicture();
