#pragma once

#include "ui/controls/twips_geometry.h"
#include "ui/dashboard/dashboard_shape.h"

#include <QColor>

#include <optional>

class QLabel;
class QWidget;

// A label of the given font that the layout places at its design rectangle.
QLabel* addDesignLabel(QWidget* parent, DesignLayout& layout, const TwipsRect& rect, double points, bool bold);

// A painted rectangle or rounded panel that the layout places at its design
// rectangle; no fill leaves it transparent.
DashboardShape* addDesignShape(QWidget* parent, DesignLayout& layout, const TwipsRect& rect,
                               DashboardShape::Kind kind, std::optional<QColor> fill, const QColor& outline,
                               int outlinePixels);
