#include "ui/controls/arrow_picture.h"

#include <QPainter>
#include <QPolygonF>

QPixmap arrowPicture(bool pointsRight, const QColor& colour, int size)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    const double s = size / 24.0;
    const QPolygonF tip = pointsRight ? QPolygonF({QPointF(7 * s, 4 * s), QPointF(19 * s, 12 * s), QPointF(7 * s, 20 * s)})
                                      : QPolygonF({QPointF(17 * s, 4 * s), QPointF(5 * s, 12 * s), QPointF(17 * s, 20 * s)});
    g.drawPolygon(tip);
    return p;
}
