#pragma once

#include "ui/controls/twips_geometry.h"

class QLabel;
class QWidget;

// A label of the given font that the layout places at its design rectangle.
QLabel* addDesignLabel(QWidget* parent, DesignLayout& layout, const TwipsRect& rect, double points, bool bold);
