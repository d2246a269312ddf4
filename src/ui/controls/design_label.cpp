/*
 * Creates labels and painted shapes and registers them with the layout in one step; the parent
 * widget owns what is returned.
 */
#include "ui/controls/design_label.h"

#include <QLabel>

QLabel* addDesignLabel(QWidget* parent, DesignLayout& layout, const TwipsRect& rect, double points, bool bold)
{
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(bold);
    f.setPointSizeF(points);
    l->setFont(f);
    // The layout is told only the size, so bold has to be set on the label's own font beforehand.
    layout.add(l, rect, points);
    return l;
}

DashboardShape* addDesignShape(QWidget* parent, DesignLayout& layout, const TwipsRect& rect,
                               DashboardShape::Kind kind, std::optional<QColor> fill, const QColor& outline,
                               int outlinePixels)
{
    auto* shape = new DashboardShape(kind, parent);
    shape->setFill(fill);
    shape->setOutline(outline, outlinePixels);
    layout.add(shape, rect);
    return shape;
}
