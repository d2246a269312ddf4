#pragma once

#include <QPixmap>
#include <QString>

// A fixed picture of the program, by its file name without ".svg" (the
// files of src/ui/pictures), at the size the file gives. Each is drawn once
// and then taken from Qt's pixmap cache; an unknown name gives a null pixmap.
QPixmap svgPicture(const QString& name);
