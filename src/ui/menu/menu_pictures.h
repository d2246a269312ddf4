#pragma once

#include <QPixmap>
#include <QString>

// The start menu's own pictures, drawn once: the round button pictures
// 0..18 (normal, hover and alert looks, and the sensor-discrepancy look of
// the parameters button), the background with the logo, the settings page's
// action pictures and the language bar's font button.
QPixmap menuButtonPixmap(int index);
QPixmap startMenuBackground(const QString& programTitle);
QPixmap actionPicture(const QString& symbol);
