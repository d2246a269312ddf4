#pragma once

// Pictures the widget tests leave for a person to look at, as
// picturesPath("/<area>/<name>.png"): never in the source tree, so a run
// changes no tracked file. Each test names its own picture, so parallel runs
// do not share one.
//
//   EXPECT_TRUE(savePicture(*window, "shell", "main_window_online"));

#include <QString>

class QImage;
class QWidget;

bool savePicture(const QImage& image, const QString& area, const QString& name);
// The widget as grab() paints it.
bool savePicture(QWidget& widget, const QString& area, const QString& name);
