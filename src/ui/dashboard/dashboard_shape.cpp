/*
 * Paints a rectangle, a rounded rectangle or a circle from a stored fill and outline. The setters
 * ask for a repaint only when a value differs, so they can be called at every refresh at little
 * cost. Without a fill, whatever lies beneath the widget stays visible inside the outline.
 */
#include "ui/dashboard/dashboard_shape.h"

#include <QPainter>

#include <algorithm>

DashboardShape::DashboardShape(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashboardShape::setFill(std::optional<QColor> fill)
{
    if (fill_ == fill)
        return;
    fill_ = fill;
    update();
}

void DashboardShape::setOutline(const QColor& colour, int widthPixels)
{
    if (outline_ == colour && outlineWidth_ == widthPixels)
        return;
    outline_ = colour;
    outlineWidth_ = widthPixels;
    update();
}

void DashboardShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Width 0 needs an explicit empty pen, because a QPen of width 0 still draws a one-pixel line.
    painter.setPen(outlineWidth_ > 0 ? QPen(outline_, outlineWidth_) : QPen(Qt::NoPen));
    painter.setBrush(fill_ ? QBrush(*fill_) : QBrush(Qt::NoBrush));
    // The pen straddles the path, so half its width is kept inside: an outline of 3 moves the box
    // in by 1.5.
    const double inset = outlineWidth_ / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    switch (kind_) {
    case Kind::Rectangle:
        painter.drawRect(box);
        break;
    case Kind::RoundedRectangle:
        painter.drawRoundedRect(box, 8, 8);
        break;
    case Kind::Circle: {
        // The largest centred circle: a box of 40 x 20 gets a diameter of 20.
        const double d = std::min(box.width(), box.height());
        painter.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
        break;
    }
    }
}
