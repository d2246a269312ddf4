#pragma once

#include <QPixmap>
#include <QString>

// The start menu's round button pictures 0..18 (normal, hover and alert
// looks, and the sensor-discrepancy look of the parameters button), and its
// background, painted with the program's title as the logo.
QPixmap menuButtonPixmap(int index);
QPixmap startMenuBackground(const QString& programTitle);
