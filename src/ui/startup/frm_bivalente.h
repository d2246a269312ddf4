#pragma once

#include <QIcon>
#include <QPixmap>

struct Edition;

// The program's picture and icon, which the splash window takes at load.
QPixmap FrmBivalentePicture(const Edition& edition);
QIcon FrmBivalenteIcon(const Edition& edition);
