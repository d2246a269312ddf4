#pragma once

#include "base/rgb_color.h"
#include "pages/dashboard/twips.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>

class QPainter;
class QString;

// The paint steps the round gauge and the LED bar share.
QColor gaugeColour(RgbColor c);
QRectF gaugePixelRect(const TwipRect& r);
// A font of no size is drawn at one point.
QFont gaugeFont(const QString& family, double points, bool bold);
// Draws a text in its box at the font, shrunk or cut to fit its width.
void drawGaugeText(QPainter& painter, const QRectF& box, Qt::Alignment align, const QFont& font, const QString& text);
// A text setter's repaint, when the shown text changed.
inline void repaintIfChanged(QWidget& gauge, bool changed)
{
    if (changed)
        gauge.update();
}
