/*
 * Converts the gauges' colours, twip rectangles and font sizes to Qt's types and draws texts
 * fitted to their boxes.
 */
#include "ui/controls/gauge_paint.h"

#include "ui/controls/text_fit.h"

#include <QPainter>

QColor gaugeColour(RgbColor c) { return QColor(c.r, c.g, c.b); }

QRectF gaugePixelRect(const TwipRect& r)
{
    return {r.left / TwipsPerPixel, r.top / TwipsPerPixel, r.width / TwipsPerPixel, r.height / TwipsPerPixel};
}

QFont gaugeFont(const QString& family, double points, bool bold)
{
    QFont f(family);
    // setPointSizeF refuses sizes of zero or below.
    f.setPointSizeF(points > 0 ? points : 1);
    f.setBold(bold);
    return f;
}

void drawGaugeText(QPainter& painter, const QRectF& box, Qt::Alignment align, const QFont& font, const QString& text)
{
    // The fit measures whole pixels, cut down: a box 40.8 wide counts as 40.
    const FittedText fitted = fitTextToBox(font, text, QSize(int(box.width()), int(box.height())), false);
    painter.setFont(fitted.font);
    painter.drawText(box, align, fitted.text);
}
